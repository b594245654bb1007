// ncu.js: the bridge between our pages and the update center's objects.
//
// Page logic is a generator run by ncu.page; every request to the host is yielded, and the
// generator goes on with the answer: at once when the page runs headless, later in the
// browser view. A failing call is thrown into the generator as an Error whose `number` is
// the call's result code.
//
//   ncu.page(function* () {
//     var agent = yield ncu.create(clsid);   // "{...}" or a ProgID
//     var silent = ncu.ref(0);
//     var status = yield ncu.call(agent, 'GetStatus', 11, silent);
//     var list = yield ncu.read('up_list.xml');
//   });
//
// ncu.ref(v) passes an in/out argument: after the call its `value` holds what the member
// wrote back. Objects are handles ({id}); ncu.object('elementId') gives the handle of an
// <object> of the page (null when the page could not create it).
var ncu = (function () {
  'use strict';

  // A request to the host and the caller's arguments (whose by-reference values are written
  // back after the call). The host receives `req`; an argument list without by-reference
  // values goes to it as it is.
  function Request(req, args, refs) {
    this.req = req;
    this.args = args;
    this.refs = refs;
    this.handle = false;
  }

  function ref(value) {
    return { ncuRef: true, value: value };
  }

  function handle(value) {
    return value === null || value === undefined ? null : { id: value };
  }

  function hasRef(args) {
    for (var i = 0; i < args.length; ++i) {
      var a = args[i];
      if (a && a.ncuRef) return true;
    }
    return false;
  }

  function wire(args) {
    var out = [];
    for (var i = 0; i < args.length; ++i) {
      var a = args[i];
      out.push(a && a.ncuRef ? { ref: true, value: a.value } : a);
    }
    return out;
  }

  function idOf(obj) {
    if (!obj || typeof obj.id !== 'number') throw new TypeError('not an object of the host');
    return obj.id;
  }

  function member(op, obj, name, args) {
    var refs = hasRef(args);
    return new Request({ op: op, id: idOf(obj), name: String(name), args: refs ? wire(args) : args }, args, refs);
  }

  function call(obj, name, ...args) {
    return member('call', obj, name, args);
  }

  function get(obj, name) {
    return member('get', obj, name, []);
  }

  function put(obj, name, value) {
    return member('put', obj, name, [value]);
  }

  function create(cls) {
    var r = new Request({ op: 'create', cls: String(cls) }, [], false);
    r.handle = true;
    return r;
  }

  function object(elementId) {
    var r = new Request({ op: 'object', element: String(elementId) }, [], false);
    r.handle = true;
    return r;
  }

  // A text file below the install folder ("up_list.xml", "html\\norvikmaster.xml").
  function read(path) {
    return new Request({ op: 'read', path: String(path) }, [], false);
  }

  function error(answer) {
    var e = new Error(answer.description || 'The call failed');
    e.number = answer.number;
    return e;
  }

  // Requests made before the page's host is there (in the browser view it may come a moment
  // after the page's first script), sent in order once it is.
  var early = [];

  function send(req, cb) {
    if (typeof host !== 'undefined' && host) host.request(req, cb);
    else early.push(function () { host.request(req, cb); });
  }

  // The host is there: called by it when it comes after the page's scripts began.
  function hostReady() {
    var q = early;
    early = [];
    for (var i = 0; i < q.length; ++i) q[i]();
  }

  function report(e) {
    if (ncu.onerror) ncu.onerror(e);
    else throw e;
  }

  // Runs a generator to its end. The loop never recurses: an answer that comes at once is
  // taken on the next turn of the loop, a later one starts the loop again. One request of
  // the generator is out at a time.
  function page(genFn) {
    var gen = genFn();
    var thrown = false, input;  // what goes back into the generator
    var request = null, waiting = false, answered = false, answer;

    function take(a) {
      if (!a || !a.ok) {
        thrown = true;
        input = error(a || {});
        return;
      }
      if (request.refs) {
        var refs = a.refs || [];
        for (var i = 0; i < request.args.length; ++i) {
          var arg = request.args[i];
          if (arg && arg.ncuRef && i < refs.length) arg.value = refs[i];
        }
      }
      thrown = false;
      input = request.handle ? handle(a.value) : a.value;
    }

    function answered_(a) {
      if (waiting) {
        answered = true;
        answer = a;
      } else {
        take(a);
        run();
      }
    }

    function run() {
      for (;;) {
        var step;
        try {
          step = thrown ? gen.throw(input) : gen.next(input);
        } catch (e) {
          report(e);
          return;
        }
        if (step.done) return;
        if (!(step.value instanceof Request)) {
          thrown = false;
          input = step.value;
          continue;
        }
        request = step.value;
        waiting = true;
        answered = false;
        send(request.req, answered_);
        waiting = false;
        if (!answered) return;  // the answer comes later and runs the loop again
        take(answer);
        answer = undefined;
      }
    }
    run();
  }

  return {
    page: page,
    ref: ref,
    call: call,
    get: get,
    put: put,
    create: create,
    object: object,
    read: read,
    hostReady: hostReady,
    onerror: null
  };
})();
