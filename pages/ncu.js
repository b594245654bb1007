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

  function Request(req, args) {
    this.req = req;
    this.args = args || [];
  }

  function ref(value) {
    return { ncuRef: true, value: value };
  }

  function handle(value) {
    return value === null || value === undefined ? null : { id: value };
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

  function call(obj, name) {
    var args = Array.prototype.slice.call(arguments, 2);
    return new Request({ op: 'call', id: idOf(obj), name: String(name), args: wire(args) }, args);
  }

  function get(obj, name) {
    return new Request({ op: 'get', id: idOf(obj), name: String(name), args: [] });
  }

  function put(obj, name, value) {
    return new Request({ op: 'put', id: idOf(obj), name: String(name), args: wire([value]) });
  }

  function create(cls) {
    var r = new Request({ op: 'create', cls: String(cls) });
    r.handle = true;
    return r;
  }

  function object(elementId) {
    var r = new Request({ op: 'object', element: String(elementId) });
    r.handle = true;
    return r;
  }

  // A text file below the install folder ("up_list.xml", "html\\norvikmaster.xml").
  function read(path) {
    return new Request({ op: 'read', path: String(path) });
  }

  function error(answer) {
    var e = new Error(answer.description || 'The call failed');
    e.number = answer.number;
    return e;
  }

  // What goes back into the generator for an answer: [thrown, value].
  function outcome(request, answer) {
    if (!answer || !answer.ok) return [true, error(answer || {})];
    var refs = answer.refs || [];
    for (var i = 0; i < request.args.length; ++i) {
      var a = request.args[i];
      if (a && a.ncuRef && i < refs.length) a.value = refs[i];
    }
    return [false, request.handle ? handle(answer.value) : answer.value];
  }

  function report(e) {
    if (ncu.onerror) ncu.onerror(e);
    else throw e;
  }

  // Runs a generator to its end. The loop never recurses: an answer that comes at once is
  // taken on the next turn of the loop, a later one starts the loop again.
  function page(genFn) {
    var gen = genFn();
    var input = [false, undefined];
    function run() {
      for (;;) {
        var step;
        try {
          step = input[0] ? gen.throw(input[1]) : gen.next(input[1]);
        } catch (e) {
          report(e);
          return;
        }
        if (step.done) return;
        var request = step.value;
        if (!(request instanceof Request)) {
          input = [false, request];
          continue;
        }
        var waiting = true, answered = false, answer;
        host.request(request.req, function (a) {
          if (waiting) {
            answered = true;
            answer = a;
          } else {
            input = outcome(request, a);
            run();
          }
        });
        waiting = false;
        if (!answered) return;  // the answer comes later and runs the loop again
        input = outcome(request, answer);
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
    onerror: null
  };
})();
