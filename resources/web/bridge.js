// The page's side of the bridge to the host: the two read-only functions executeInCorvel (a call
// over the web channel, answered by nothing) and executeInCorvelSync (a call the page waits for,
// carried by a prompt whose message is the host's marker). Run before any script of the page, as
// a function of the web channel client and the marker, which the host passes in.
(function(QWebChannel, marker) {
'use strict';
if (window.executeInCorvel) return;
// Moments of the page's start, for the program's start-up timeline (read from outside).
const mark = function(name) {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(name);
};
mark('corvel-script-start');
const promptFunction = window.prompt.bind(window);
const stringify = JSON.stringify;
const parse = JSON.parse;
const slice = Array.prototype.slice;
const queue = [];
let bridge = null;
const define = function(name, fn) {
  Object.defineProperty(window, name, { value: fn, writable: false, configurable: false, enumerable: false });
};
// A call goes as its method and its parameters, which the channel writes as JSON once: a text of
// megabytes among them is not written again inside another text. Calls made before the channel is
// up are kept as JSON text, so they carry their values as they were at the call, and a value that
// cannot be written fails the caller at once, as it does once the channel is up.
const send = function(method, parameters) {
  if (bridge) {
    bridge.post(method, parameters);
    return;
  }
  queue.push(stringify([method, parameters]));
};
define('executeInCorvel', function(method) {
  send(method, slice.call(arguments, 1));
});
// The host answers every call it takes, if only with ''. No answer at all means the engine did not
// hand the prompt over (it drops dialogs of a page that is being left or is held up for long): the
// call then goes by the channel rather than being lost, and the caller gets ''.
define('executeInCorvelSync', function(method) {
  const answer = promptFunction(marker, stringify(slice.call(arguments)));
  if (answer !== null) return answer;
  send(method, slice.call(arguments, 1));
  return '';
});
let tries = 0;
const connect = function() {
  if (typeof qt === 'undefined' || !qt.webChannelTransport) {
    if (++tries < 3000) setTimeout(connect, 10);
    return;
  }
  new QWebChannel(qt.webChannelTransport, function(channel) {
    mark('corvel-channel-up');
    bridge = channel.objects.corvelBridge;
    while (queue.length) {
      const call = parse(queue.shift());
      bridge.post(call[0], call[1]);
    }
  });
};
connect();
})
