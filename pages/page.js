// page.js: what our pages share besides the host bridge: reading XML texts (the data files
// come through ncu.read), the words of the machine's language, element texts and
// visibility, and list rendering with escaping.
var page = (function () {
  'use strict';

  var named = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

  function decode(s) {
    return s.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);/g, function (m, e) {
      if (e.charAt(0) === '#') {
        var code = e.charAt(1) === 'x' ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
        return String.fromCodePoint(code);
      }
      if (!(e in named)) throw new Error('unknown entity &' + e + ';');
      return named[e];
    });
  }

  // Parses an XML text into nodes {name, attrs, children, parent}; text nodes are
  // {text}. Throws an Error when the text is not well-formed. The reader looks at each
  // character a bounded number of times, whatever the text holds: every search goes
  // forward from where the last one ended, and a text that is not well-formed ends the read
  // at the first fault.
  function xml(src) {
    var doc = { name: '#document', attrs: {}, children: [], parent: null };
    var cur = doc, i = src.charCodeAt(0) === 0xfeff ? 1 : 0, n = src.length, e;
    function fail(what) { throw new Error('XML: ' + what + ' at ' + i); }
    function ends(at, token) { var k = src.indexOf(token, at); if (k < 0) fail('unterminated'); return k; }
    function blank(c) { return c === 32 || c === 9 || c === 10 || c === 13; }
    function blanks(at) { while (at < n && blank(src.charCodeAt(at))) at++; return at; }
    // The end of the name at `at`: a name stops at a blank, / > < = ! ? or a quote.
    function nameEnd(at) {
      for (; at < n; at++) {
        var c = src.charCodeAt(at);
        if (blank(c) || c === 47 || c === 62 || c === 60 || c === 61 || c === 33 || c === 63 || c === 34 || c === 39) break;
      }
      return at;
    }
    // The start tag at i: its node (not yet placed) and where it ends.
    function startTag() {
      var j = nameEnd(i + 1);
      if (j === i + 1) fail('bad tag');
      var node = { name: src.slice(i + 1, j), attrs: {}, children: [], parent: cur };
      for (;;) {
        var k = blanks(j);
        if (k >= n) fail('unterminated');
        var c = src.charCodeAt(k);
        if (c === 62) return { node: node, end: k + 1, empty: false };
        if (c === 47) {
          if (src.charCodeAt(k + 1) !== 62) fail('bad tag');
          return { node: node, end: k + 2, empty: true };
        }
        if (k === j) fail('bad tag');  // an attribute follows a blank
        j = nameEnd(k);
        if (j === k) fail('bad tag');
        var key = src.slice(k, j);
        j = blanks(j);
        if (src.charCodeAt(j) !== 61) fail('bad tag');
        j = blanks(j + 1);
        var q = src.charAt(j);
        if (q !== '"' && q !== "'") fail('bad tag');
        var close = ends(j + 1, q);
        node.attrs[key] = decode(src.slice(j + 1, close));
        j = close + 1;
      }
    }
    while (i < n) {
      var lt = src.indexOf('<', i);
      if (lt < 0) lt = n;
      if (lt > i) {
        var t = src.slice(i, lt);
        if (cur === doc) { if (t.trim()) fail('text outside the root'); }
        else cur.children.push({ text: decode(t) });
      }
      if (lt >= n) break;
      i = lt;
      if (src.startsWith('<!--', i)) { i = ends(i + 4, '-->') + 3; continue; }
      if (src.startsWith('<![CDATA[', i)) { e = ends(i, ']]>'); cur.children.push({ text: src.slice(i + 9, e) }); i = e + 3; continue; }
      if (src.startsWith('<?', i)) { i = ends(i, '?>') + 2; continue; }
      if (src.startsWith('<!', i)) { i = ends(i, '>') + 1; continue; }
      if (src.charAt(i + 1) === '/') {
        e = ends(i, '>');
        if (cur === doc) fail('an end tag outside the root');
        if (src.slice(i + 2, e).trim() !== cur.name) fail('</' + src.slice(i + 2, e).trim() + '> closes <' + cur.name + '>');
        cur = cur.parent;
        i = e + 1;
        continue;
      }
      var tag = startTag();
      if (cur === doc && doc.children.length) fail('a second root');
      cur.children.push(tag.node);
      if (!tag.empty) cur = tag.node;
      i = tag.end;
    }
    if (cur !== doc || !doc.children.length) fail('unclosed or empty document');
    return doc;
  }

  function elements(node) {
    return node.children.filter(function (c) { return c.name !== undefined; });
  }

  // Every descendant element of that name, in document order.
  function all(node, name) {
    var out = [];
    (function walk(n) {
      elements(n).forEach(function (c) { if (c.name === name) out.push(c); walk(c); });
    })(node);
    return out;
  }

  function first(node, name) {
    var found = all(node, name);
    return found.length ? found[0] : null;
  }

  function text(node) {
    if (!node) return '';
    if (node.text !== undefined) return node.text;
    return node.children.map(text).join('');
  }

  function attr(node, name) {
    return node && Object.prototype.hasOwnProperty.call(node.attrs, name) ? node.attrs[name] : '';
  }

  // A text made safe to place in markup.
  function escape(s) {
    return String(s === undefined || s === null ? '' : s)
      .replace(/&/g, '&#38;').replace(/</g, '&#60;').replace(/>/g, '&#62;').replace(/"/g, '&#34;').replace(/'/g, '&#39;');
  }

  function setText(id, s) {
    var el = document.getElementById(id);
    if (el) el.textContent = s;
  }

  function show(id, on) {
    var el = document.getElementById(id);
    if (el) el.style.display = on ? '' : 'none';
  }

  // Renders rows into an element: row(item, index) gives each row's markup, built with
  // escape() for every text that comes from data.
  function render(id, items, row) {
    var el = document.getElementById(id);
    if (el) el.innerHTML = items.map(row).join('');
  }

  // ---- The words of the machine's language ----
  //
  // texts.xml holds a table per language; the language folder comes from the pages' settings
  // file (LANG), and, as for every other window of the update center, kor reads the Korean
  // table and any other folder the English one. A text the Korean table lacks stays English.
  // Every page reads the table in its first step (yield* page.texts()): the texts of its
  // elements are put in by their ids, and page.t(key, ...) gives the texts its script shows.

  var kSettings = 'html\\norvikmaster.xml';
  var kTexts = 'html\\texts.xml';
  var words = null;
  var placed = false;

  function languageNode(settingsText) {
    try {
      return text(first(xml(settingsText), 'LANG')).trim().toLowerCase() === 'kor' ? 'korean' : 'english';
    } catch (e) {
      return 'english';
    }
  }

  function pageName() {
    var el = document.getElementById('page');
    return el ? el.getAttribute('data-page') || '' : '';
  }

  // The table of one language into `into`: the texts of this page's elements and the
  // scripts' texts.
  function take(into, table, name) {
    if (!table) return;
    elements(table).forEach(function (c) {
      if (c.name === 'msg') into.msgs[attr(c, 'key')] = text(c);
      if (c.name !== 'page' || (attr(c, 'name') !== '*' && attr(c, 'name') !== name)) return;
      elements(c).forEach(function (t) { if (t.name === 't') into.ids[attr(t, 'id')] = text(t); });
    });
  }

  function* texts() {
    if (!words) {
      var lang = 'english', read = { ids: {}, msgs: {} };
      try {
        lang = languageNode(yield ncu.read(kSettings));
      } catch (e) {
        lang = 'english';
      }
      try {
        var doc = xml(yield ncu.read(kTexts));
        take(read, first(doc, 'english'), pageName());
        if (lang !== 'english') take(read, first(doc, lang), pageName());
      } catch (e) {
        // No table: the page keeps the words it was written with.
      }
      if (!words) words = read;
    }
    // Once: a page's script may have changed an element's text since.
    if (!placed) {
      placed = true;
      Object.keys(words.ids).forEach(function (id) { setText(id, words.ids[id]); });
    }
    return words;
  }

  // The text of a key, {0}, {1}... replaced by the further arguments; without a table, the
  // key and the arguments.
  function t(key) {
    var args = arguments;
    if (!words || !Object.prototype.hasOwnProperty.call(words.msgs, key)) {
      return args.length > 1 ? key + ' (' + Array.prototype.slice.call(args, 1).join(', ') + ')' : key;
    }
    var s = words.msgs[key];
    return s.replace(/\{(\d)\}/g, function (m, n) {
      var v = args[Number(n) + 1];
      return v === undefined ? m : String(v);
    });
  }

  return {
    xml: xml, all: all, first: first, text: text, attr: attr, escape: escape, setText: setText, show: show, render: render,
    texts: texts, t: t
  };
})();
