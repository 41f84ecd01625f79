// The content's top-level blocks skip their rendering while off screen, or are contained in
// containers that do (see the page's style), which also makes each block and container the offset
// parent of what it holds. A link's position is taken from the parent it has without that: the
// offsets of the block and its container are added, up to a parent that is one by itself
// (positioned, or a table cell or table). The button and the last reported section are kept here,
// out of reach of the document's ids.
(function() {
'use strict';
const content = document.getElementById('content');
const button = document.getElementById('backToTopButton');
let scrollSection = '';
const ownOffsetParent = function(block) {
  return /^(TABLE|TD|TH)$/.test(block.tagName) || getComputedStyle(block).position !== 'static';
};
const offsetTopOf = function(link) {
  let top = link.offsetTop;
  for (let parent = link.offsetParent; parent && parent !== content && content.contains(parent) && !ownOffsetParent(parent);
       parent = parent.offsetParent)
    top += parent.offsetTop + parent.clientTop;
  return top;
};
window.onscroll = function() {
  if (button) {
    button.style.display = (document.body.scrollTop > 20 || document.documentElement.scrollTop > 20) ? 'block' : 'none';
  }
  // The first link in view. Reading a link's position lays out the block or container that holds
  // it, so a look through every link above the viewport laid out the whole document on each scroll
  // event, and a thumb dragged to the end of a long one left the view blank for minutes. Even a
  // halving search through the links laid out a container at each of its steps, and counted the
  // links of the whole content anew after each change: a fifth of a second on a 5 MB document.
  // The content's children (blocks, or the containers that hold them) lie from the top down, and
  // a child's own position needs none of what it holds laid out: the first child that reaches the
  // viewport is found by halving, and only the links of the children from there to the
  // viewport's bottom are looked at, in document order.
  const children = content.children;
  const pageTop = function(element) { return element.getBoundingClientRect().top + window.scrollY; };
  const top = window.scrollY, bottom = top + window.innerHeight;
  let low = 0, high = children.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (children[middle].getBoundingClientRect().bottom + window.scrollY < top - 2) low = middle + 1; else high = middle;
  }
  for (let c = low; c < children.length; c++) {
    const child = children[c];
    if (pageTop(child) > bottom + 2) return;
    const links = child.tagName === 'A' ? [child] : child.getElementsByTagName('a');
    for (let i = 0; i < links.length; i++) {
      const linkTop = pageTop(links[i]);
      if (linkTop < top - 2) continue;
      if (linkTop > bottom + 2) return;
      const offset = offsetTopOf(links[i]);
      if (offset >= top && offset <= bottom) {
        if (links[i].id !== scrollSection) {
          scrollSection = links[i].id;
          executeInCorvelSync('currentSection', links[i].id);
        }
        return;
      }
    }
  }
};
})();
