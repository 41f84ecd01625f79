// The scripts of every control page's head, after the control's own head (TarveshWebUIControl).

// The page function every packet goes through. The packet travels as its name and its content, the
// values themselves, which the bridge writes as JSON once: a text report of megabytes is not
// written into a packet text, that text into the call's, and read back twice on the host.
window.triggerServerEvent = function(name, content) {
  executeInCorvel('packet', String(name), content === undefined ? null : content);
};

// The page's console messages go to the host as well.
function initConsole() {
  var kept = window.console;
  window.console = {
    log: function() { window.triggerServerEvent('consolelog', arguments); kept.log.apply(kept, arguments); },
    warn: function() { window.triggerServerEvent('consolewarn', arguments); kept.warn.apply(kept, arguments); },
    error: function() { window.triggerServerEvent('consoleerror', arguments); kept.error.apply(kept, arguments); }
  };
}
initConsole();

$(window).resize(function() { window.triggerServerEvent('resize', [performance.now()]); });
