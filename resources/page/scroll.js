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
  // event, and a thumb dragged to the end of a long one left the view blank for minutes. Links lie
  // in the page in document order from the top down: the first near the viewport's top is found
  // by halving, and the look goes on from there through the links in view only.
  const links = content.getElementsByTagName('a');
  const pageTop = function(link) { return link.getBoundingClientRect().top + window.scrollY; };
  const bottom = window.scrollY + window.innerHeight;
  let low = 0, high = links.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (pageTop(links[middle]) < window.scrollY - 2) low = middle + 1; else high = middle;
  }
  for (let i = low; i < links.length && pageTop(links[i]) <= bottom + 2; i++) {
    const top = offsetTopOf(links[i]);
    if (top >= window.scrollY && top <= bottom) {
      if (links[i].id !== scrollSection) {
        scrollSection = links[i].id;
        executeInCorvelSync('currentSection', links[i].id);
      }
      break;
    }
  }
};
})();
