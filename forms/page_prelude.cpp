/*
 * Gives a page's scripts their window, document and host in the engine. Elements hold a node
 * number, their handlers and a style helper; attributes, text and tree are read and written
 * through __native, so the C++ document is the one state. A click flips a checkbox first, climbs
 * the parents running onclick and then listeners, and is undone if prevented, else a link
 * navigates. A host request is answered at once, or, when ask returns -1 and a number, its
 * callback waits under that number for __ncu_answer. The wire text must be evaluated into
 * __ncu_wire before the prelude, which reads it as it starts.
 */
#include "forms/page_runtime.h"

namespace forms {

// The page's window and document, in script, over the bridge object __native. Elements are
// wrapped once per node so that the same element is always the same object.
const char* const kPagePrelude = R"JS(
(function (N, G) {
  'use strict';
  var wrappers = {};
  function wrap(id) {
    if (id === undefined || id === null || id < 0) return null;
    var e = wrappers[id];
    if (!e) { e = new Element(id); wrappers[id] = e; }
    return e;
  }
  function parseStyle(text) {
    var map = {}, order = [];
    String(text).split(';').forEach(function (part) {
      var i = part.indexOf(':');
      if (i < 0) return;
      var k = part.slice(0, i).trim().toLowerCase();
      if (!k) return;
      if (!(k in map)) order.push(k);
      map[k] = part.slice(i + 1).trim();
    });
    return { map: map, order: order };
  }
  function Style(el) { this.__el = el; }
  function styleProp(name) {
    Object.defineProperty(Style.prototype, name, {
      get: function () { var s = parseStyle(N.attr(this.__el.__id, 'style')); return s.map[name] || ''; },
      set: function (v) {
        var s = parseStyle(N.attr(this.__el.__id, 'style'));
        v = String(v);
        if (v === '') { delete s.map[name]; s.order = s.order.filter(function (k) { return k !== name; }); }
        else { if (!(name in s.map)) s.order.push(name); s.map[name] = v; }
        N.setAttr(this.__el.__id, 'style', s.order.map(function (k) { return k + ': ' + s.map[k]; }).join('; '));
      }
    });
  }
  ['display', 'visibility', 'color', 'width', 'height'].forEach(styleProp);

  function Element(id) {
    this.__id = id;
    this.__listeners = [];
    this.__onclick = undefined;
    this.style = new Style(this);
  }
  function prop(name, get, set) { Object.defineProperty(Element.prototype, name, { get: get, set: set }); }
  function boolAttr(name) {
    prop(name, function () { return N.hasAttr(this.__id, name); },
      function (v) { if (v) N.setAttr(this.__id, name, name); else N.removeAttr(this.__id, name); });
  }
  prop('id', function () { return N.attr(this.__id, 'id'); }, function (v) { N.setAttr(this.__id, 'id', String(v)); });
  prop('tagName', function () { return N.tagName(this.__id).toUpperCase(); });
  prop('nodeName', function () { return N.tagName(this.__id).toUpperCase(); });
  prop('className', function () { return N.attr(this.__id, 'class'); }, function (v) { N.setAttr(this.__id, 'class', String(v)); });
  prop('textContent', function () { return N.text(this.__id); }, function (v) { N.setText(this.__id, v === null ? '' : String(v)); });
  prop('innerText', function () { return N.text(this.__id); }, function (v) { N.setText(this.__id, v === null ? '' : String(v)); });
  prop('innerHTML', function () { return N.inner(this.__id); },
    function (v) { if (!N.setInner(this.__id, String(v))) throw new SyntaxError('innerHTML: not well-formed markup'); });
  prop('value', function () {
    return N.tagName(this.__id).toLowerCase() === 'textarea' ? N.text(this.__id) : N.attr(this.__id, 'value');
  }, function (v) {
    if (N.tagName(this.__id).toLowerCase() === 'textarea') N.setText(this.__id, String(v));
    else N.setAttr(this.__id, 'value', String(v));
  });
  boolAttr('checked');
  boolAttr('disabled');
  prop('parentNode', function () { return wrap(N.parentOf(this.__id)); });
  prop('children', function () { return N.childrenOf(this.__id).map(wrap); });
  prop('childNodes', function () { return N.childrenOf(this.__id).map(wrap); });
  prop('firstChild', function () { var c = N.childrenOf(this.__id); return c.length ? wrap(c[0]) : null; });
  prop('onclick', function () { return this.__onclick === undefined ? null : this.__onclick; },
    function (v) { this.__onclick = typeof v === 'function' ? v : null; });
  Element.prototype.getAttribute = function (n) { return N.hasAttr(this.__id, String(n)) ? N.attr(this.__id, String(n)) : null; };
  Element.prototype.setAttribute = function (n, v) { N.setAttr(this.__id, String(n), String(v)); };
  Element.prototype.removeAttribute = function (n) { N.removeAttr(this.__id, String(n)); };
  Element.prototype.hasAttribute = function (n) { return N.hasAttr(this.__id, String(n)); };
  Element.prototype.appendChild = function (c) {
    if (!c || !N.append(this.__id, c.__id)) throw new Error('appendChild: not a node that can go here');
    return c;
  };
  Element.prototype.removeChild = function (c) {
    if (!c || !N.remove(this.__id, c.__id)) throw new Error('removeChild: not a child of this element');
    return c;
  };
  Element.prototype.addEventListener = function (type, fn) {
    if (type === 'click' && typeof fn === 'function' && this.__listeners.indexOf(fn) < 0) this.__listeners.push(fn);
  };
  Element.prototype.removeEventListener = function (type, fn) {
    if (type !== 'click') return;
    var i = this.__listeners.indexOf(fn);
    if (i >= 0) this.__listeners.splice(i, 1);
  };
  Element.prototype.click = function () { dispatchClick(this); };

  function handlerOf(el) {
    if (el.__onclick !== undefined) return el.__onclick;
    if (!N.hasAttr(el.__id, 'onclick')) return null;
    el.__onclick = new Function('event', N.attr(el.__id, 'onclick'));
    return el.__onclick;
  }
  function report(e) { N.reportError(e && e.stack ? String(e) + '\n' + e.stack : String(e)); }
  function dispatchClick(target) {
    var tag = N.tagName(target.__id).toLowerCase();
    var type = (N.attr(target.__id, 'type') || '').toLowerCase();
    if (target.disabled) return;
    var toggles = tag === 'input' && (type === 'checkbox' || type === 'radio');
    var before = target.checked;
    if (toggles) target.checked = type === 'radio' ? true : !before;
    var event = { type: 'click', target: target, defaultPrevented: false, stopped: false,
      preventDefault: function () { this.defaultPrevented = true; },
      stopPropagation: function () { this.stopped = true; } };
    for (var el = target; el && !event.stopped; el = el.parentNode) {
      event.currentTarget = el;
      var h = handlerOf(el);
      try {
        if (h && h.call(el, event) === false) event.defaultPrevented = true;
      } catch (e) { report(e); }
      var list = el.__listeners.slice();
      for (var i = 0; i < list.length; ++i) {
        try { list[i].call(el, event); } catch (e) { report(e); }
      }
    }
    if (event.defaultPrevented) {
      if (toggles) target.checked = before;
      return;
    }
    if (tag === 'a' && N.hasAttr(target.__id, 'href')) {
      var href = N.attr(target.__id, 'href');
      if (href && href.charAt(0) !== '#' && !/^javascript:/i.test(href)) N.navigate(href);
    }
  }

  var location = {};
  Object.defineProperty(location, 'href', { get: function () { return N.location(); }, set: function (v) { N.navigate(String(v)); } });
  location.assign = function (v) { N.navigate(String(v)); };
  location.replace = function (v) { N.navigate(String(v)); };
  location.toString = function () { return N.location(); };

  var document = {
    getElementById: function (id) { return wrap(N.byId(String(id))); },
    createElement: function (tag) { return wrap(N.createElement(String(tag))); }
  };
  Object.defineProperty(document, 'body', { get: function () { return wrap(N.byId('\u0000body')); } });
  Object.defineProperty(document, 'location', { get: function () { return location; }, set: function (v) { N.navigate(String(v)); } });

  function timer(repeat) {
    return function (fn, ms) {
      var extra = Array.prototype.slice.call(arguments, 2);
      var f = typeof fn === 'function' ? function () { fn.apply(G, extra); } : new Function(String(fn));
      return N.setTimer(f, Number(ms) || 0, repeat);
    };
  }
  G.window = G;
  G.document = document;
  Object.defineProperty(G, 'location', { get: function () { return location; }, set: function (v) { N.navigate(String(v)); } });
  G.setTimeout = timer(false);
  G.setInterval = timer(true);
  G.clearTimeout = function (id) { N.clearTimer(Number(id) || 0); };
  G.clearInterval = G.clearTimeout;
  G.onload = null;
  G.console = { log: function () {}, error: function () {} };
  // Host requests go over in plain values (the wire of host_wire_script). The bridge's
  // methods are looked up once: each lookup on the bridge makes a new function.
  var ask = N.ask, answerOfPending = N.answerOf;
  var waiting = {};
  var wire = __ncu_wire, answerOf = wire.answerOf;
  G.host = wire(function (op, id, name, values, refs, cb) {
    var r = ask(op, id, name, values, refs);
    if (r[0] === -1) { waiting[r[1]] = cb; return; }
    try { cb(answerOf(r)); } catch (e) { N.reportError(String(e)); }
  });
  G.__ncu_answer = function (id) {
    var cb = waiting[id];
    delete waiting[id];
    if (cb) cb(answerOf(answerOfPending(id)));
  };
  G.__ncu_click = function (id) { dispatchClick(wrap(id)); };
  G.__ncu_onload = function () {
    var h = G.onload;
    if (typeof h !== 'function') {
      var body = N.byId('\u0000body');
      if (body >= 0 && N.hasAttr(body, 'onload')) h = new Function('event', N.attr(body, 'onload'));
    }
    if (typeof h === 'function') {
      try { h.call(G, { type: 'load' }); } catch (e) { report(e); }
    }
  };
  G.__ncu_element = function (id) { return wrap(id); };
})(__native, this);
)JS";

// The page's host.request(req, cb) over a sender: send(op, id, name, values, refs, cb) gets
// the request in plain values (numbers that are not whole go as their text, by-reference
// arguments ({ref: true, value}) as their value and a bit) and calls cb with the answer
// (wire.answerOf turns the bridge's [1, value, refs] / [0, number, description] into it), at
// once or later. The headless runtime and the browser view send over their own bridges.
const char* const kHostWire = R"JS(
(function () {
  'use strict';
  var noArgs = [];
  function answerOf(r) {
    if (r[0] === 1) return { ok: true, value: r[1], refs: r.length > 2 ? r[2] : null };
    return { ok: false, number: r[1], description: r[2] };
  }
  function plain(a) { return typeof a !== 'object' && (typeof a !== 'number' || (a | 0) === a); }
  function wire(send) {
    return {
      request: function (req, cb) {
        var args = req.args || noArgs, values = args, refs = 0, i;
        for (i = 0; i < args.length && plain(args[i]); ++i) {}
        if (i < args.length) {  // some argument needs its wire form
          values = new Array(args.length);
          for (i = 0; i < args.length; ++i) {
            var a = args[i], ref = a !== null && typeof a === 'object' && a.ref === true;
            if (ref) { a = a.value; if (i < 31) refs |= 1 << i; }
            values[i] = typeof a === 'number' && (a | 0) !== a ? String(a) : a;
          }
        }
        var op = req.op;
        var name = op === 'create' ? req.cls : op === 'read' ? req.path : op === 'object' ? req.element : req.name;
        send(String(op), req.id, String(name), values, refs, cb);
      }
    };
  }
  wire.answerOf = answerOf;
  return wire;
})()
)JS";

// Evaluating the text yields the function wire(send), with answerOf attached, and sends nothing by
// itself. For args [5, 1.5, {ref: true, value: 7}] the scan stops at 1.5, so a new array [5,
// "1.5", 7] goes out with refs 4, the bit of index 2. When every argument is plain, the caller's
// own array is passed on and refs stays 0. Whole numbers outside 32 bits, such as 3000000000, also
// travel as text, and null passes as null. An argument past index 30 is sent by value, since the
// mask has no bit for it.
const char* host_wire_script() { return kHostWire; }

}  // namespace forms
