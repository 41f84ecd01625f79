// The editor page carries the library's core, the Markdown and program modes and the themes the
// program uses; every other mode, theme, extension, keyboard, snippet file and language worker is
// read from the library's folder when first asked for (basePath, set by the host before this
// script). A page that inlined them all took most of a second to start, in a renderer that must
// exist before the user can type.
(function() {
    "use strict";
    var config = ace.require("ace/config");

    // A language worker starts from a script the page makes itself: a worker may not start from a
    // file URL. Its text is read once, at the first worker of that language, synchronously, because
    // the library asks for the worker's address in the middle of setting a mode.
    var workerUrls = {};
    var moduleUrl = config.moduleUrl;
    config.moduleUrl = function(name, component) {
        var url = moduleUrl.apply(this, arguments);
        if (component !== "worker" || url.indexOf("file:") !== 0)
            return url;
        if (!workerUrls[name]) {
            // A script that cannot be read leaves the mode without its worker (no error marks),
            // never without the mode: a failed read throws here, inside the library's setMode.
            var text = "";
            try {
                var request = new XMLHttpRequest();
                request.open("GET", url, false);
                request.send();
                text = request.responseText;
            } catch (e) {
                console.log("The language worker " + url + " could not be read: " + e.message);
            }
            if (!text)
                return url;
            workerUrls[name] = URL.createObjectURL(new Blob([text], {type: "application/javascript"}));
        }
        return workerUrls[name];
    };

    // Modules that use another one without naming it as a dependency of their file: the other is
    // loaded first.
    var needsFirst = {"ace/mode/swig": "ace/mode/html"};
    var loadModule = config.loadModule;
    var defined = function(name) {
        try {
            return !!ace.require(name);
        } catch (e) {
            return false;
        }
    };
    config.loadModule = function(moduleName, onLoad) {
        var name = Array.isArray(moduleName) ? moduleName[1] : moduleName;
        var first = needsFirst[name];
        if (first && !defined(first)) {
            var self = this, args = arguments;
            return loadModule.call(this, first, function() {
                loadModule.apply(self, args);
            });
        }
        return loadModule.apply(this, arguments);
    };
})();
