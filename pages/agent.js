// agent.js: the pages of the web agent (drivers, software, Windows updates, system
// information, options and downloads). Each page names itself in #page's data-page; this
// script creates the agent's classes by the identifiers of the pages' settings file, asks
// for the page's job, reads the file the job wrote and draws it: a row per entry with its
// title, version, size, a check box and its button. The buttons hand the work to the agent.
var agent = (function () {
  'use strict';

  var kSettings = 'html\\norvikmaster.xml';

  // The pages of the three lists: the job that builds the list, the device type the setup
  // members take, and the file the job writes.
  var kLists = {
    driver: { job: 1, dev: 1, file: 'driver_g.xml' },
    software: { job: 2, dev: 2, file: 'software.xml' },
    w_update: { job: 3, dev: 3, file: 'w_update.xml' }
  };

  // What the system information page's tools start (shellexe's run types).
  var kTools = [
    { id: 'toolInfo', type: 1 },
    { id: 'toolClean', type: 2 },
    { id: 'toolDefrag', type: 3 },
    { id: 'toolRestore', type: 4 }
  ];

  // The facts of the pages' settings file; null when it cannot be read.
  function* settings() {
    try {
      return page.xml(yield ncu.read(kSettings));
    } catch (e) {
      return null;
    }
  }

  function setting(doc, name) {
    return doc ? page.text(page.first(doc, name)).trim() : '';
  }

  // One of the agent's classes ('GETSTATUS', 'RUN' or 'DOWN'); null when the settings name
  // none or it cannot be created.
  function* create(doc, kind) {
    var id = setting(doc, kind);
    if (!id) return null;
    try {
      return yield ncu.create('clsid:' + id);
    } catch (e) {
      return null;
    }
  }

  function status(s) {
    page.setText('status', s);
  }

  function failed(e) {
    return page.t('failed', ((e && e.number) >>> 0).toString(16));
  }

  function root(doc) {
    var els = doc.children.filter(function (c) { return c.name !== undefined; });
    return els.length ? els[0] : null;
  }

  function children(node) {
    return node.children.filter(function (c) { return c.name !== undefined; });
  }

  function child(node, name) {
    var found = children(node).filter(function (c) { return c.name === name; });
    return found.length ? found[0] : null;
  }

  // A version text as the lists write it; "0" stands for none.
  function version(node) {
    var v = page.text(node).trim();
    return v === '0' ? '' : v;
  }

  // The entries of a detection list: the root's elements that carry a NAME. Each row holds
  // what the page shows and what the setup members need: the version of its setup, and for a
  // device the version of the driver it has now (the entry's own VER beside its OS section),
  // and the result of its install test (SETUP_SW: "2" installed and current).
  function entries(text) {
    var doc = page.xml(text), r = root(doc);
    if (!r) return [];
    return children(r).filter(function (e) { return child(e, 'NAME') !== null; }).map(function (e) {
      var os = child(e, 'OS');
      if (os && !children(os).length) os = null;
      var setup = os ? child(os, 'SETUP') : null;
      var ver = os ? child(os, 'VER') : child(e, 'VER');
      return {
        installed: os ? version(child(e, 'VER')) : '',
        state: page.text(child(e, 'SETUP_SW')).trim(),
        name: page.text(child(e, 'NAME')).trim(),
        desc: page.text(child(e, 'DESC')).trim(),
        detect: page.text(page.first(e, 'DETECT')).trim(),
        id: os ? page.attr(os, 'ID') : '',
        version: version(ver),
        size: os ? page.attr(os, 'DNSIZE') : '',
        setupType: os ? page.text(child(os, 'SETUP_TYPE')).trim() : '',
        setup: page.text(setup).trim(),
        location: page.attr(setup, 'LOCATION'),
        find: page.attr(setup, 'FIND'),
        silentPar: page.attr(setup, 'SILENT_PAR')
      };
    });
  }

  // The label of a row's button, or '' when it has no setup to run.
  function action(row) {
    if (row.id) return row.location === 'NETWORK' ? page.t('downloadInstall') : row.location === 'HDD' ? page.t('install') : '';
    return row.location === 'CD' || row.location === 'HDD' || row.location === 'HDD2' ? page.t('install') : '';
  }

  // What a row without a setup to run says: up to date only where its install test found it
  // installed and current; otherwise that no setup is at hand.
  function standing(row, i) {
    var done = row.state === '2';
    return '<span id="state' + i + '" class="' + (done ? 'done' : 'none') + '">' +
      page.escape(page.t(done ? 'upToDate' : 'noSetup')) + '</span>';
  }

  // A row shows the version the computer has where the list knows it (a device's driver),
  // else the version of the setup; a setup to run of another version is named under the title.
  function drawRows(rows) {
    page.render('rows', rows, function (row, i) {
      var label = action(row);
      var offered = label && row.installed && row.version && row.version !== row.installed;
      return '<tr class="row"><td class="pick">' +
        (label ? '<input type="checkbox" id="pick' + i + '"/>' : '') + '</td>' +
        '<td class="name"><span id="name' + i + '">' + page.escape(row.name) + '</span>' +
        (offered ? '<br/><span class="new" id="new' + i + '">' + page.escape(page.t('newVersion', row.version)) + '</span>' : '') +
        (row.desc ? '<br/><span class="desc">' + page.escape(row.desc) + '</span>' : '') + '</td>' +
        '<td class="ver" id="ver' + i + '">' + page.escape(row.installed || row.version) + '</td>' +
        '<td class="size" id="size' + i + '">' + page.escape(row.size) + '</td>' +
        '<td class="act">' + (label ? '<button type="button" id="run' + i + '">' + page.escape(label) + '</button>' :
          standing(row, i)) + '</td></tr>';
    });
    page.setText('count', rows.length ? page.t('items', rows.length) : page.t('noItems'));
  }

  // Runs the setup of one row by where it lies: a download of the catalogue, a downloaded
  // update, the CD or its copy on the hard disk.
  function* runRow(run, doc, list, row) {
    var dev = String(list.dev);
    if (row.id && row.location === 'NETWORK') {
      var done = yield ncu.call(run, 'RunFromNetwork', ncu.ref(row.id), ncu.ref(dev), row.detect, row.detect);
      return done === 1;
    }
    if (row.id) {
      yield ncu.call(run, 'Run', ncu.ref(row.id), ncu.ref(dev), row.detect, row.detect);
      return true;
    }
    var member = row.location === 'HDD2' ? 'Run_fromWin' : 'Run_fromCD';
    var folder = row.location === 'HDD2' ? '' : setting(doc, 'SRC_PATH');
    yield ncu.call(run, member, row.setupType, ncu.ref(folder), ncu.ref(row.setup), row.name, row.silentPar,
      row.find, '', row.detect, list.dev);
    return true;
  }

  // The job of the page, then its list. The job runs only while the main program shows this
  // page; otherwise the list is shown as it stands.
  function* refresh(status_, list) {
    if (status_) {
      yield ncu.call(status_, 'SavePath', list.job);
      yield ncu.call(status_, 'GetStatus', list.job, ncu.ref(0));
    }
    try {
      return entries(yield ncu.read(list.file));
    } catch (e) {
      return [];
    }
  }

  function listPage(list) {
    var doc = null, status_ = null, run = null, rows = [];

    function bindRows() {
      rows.forEach(function (row, i) {
        var b = document.getElementById('run' + i);
        if (b) b.addEventListener('click', function () { runOne(i); });
      });
    }

    // The ticked rows' install is offered only where a row can be ticked.
    function show(next) {
      rows = next;
      drawRows(rows);
      bindRows();
      page.show('buttons', run !== null && rows.some(function (row) { return action(row) !== ''; }));
    }

    function runOne(i) {
      ncu.page(function* () {
        if (!run) return;
        status(page.t('installing', rows[i].name));
        try {
          var ok = yield* runRow(run, doc, list, rows[i]);
          status(page.t(ok ? 'finished' : 'notInstalled', rows[i].name));
        } catch (e) {
          status(failed(e));
        }
        show(yield* refresh(status_, list));
      });
    }

    function runPicked() {
      ncu.page(function* () {
        if (!run) return;
        var picked = [];
        rows.forEach(function (row, i) {
          var box = document.getElementById('pick' + i);
          if (box && box.checked) picked.push(row.detect);
        });
        if (!picked.length) {
          status(page.t('tickFirst'));
          return;
        }
        status(page.t('installingCount', picked.length));
        try {
          yield ncu.call(run, 'Setup_All', ncu.ref(list.dev), ncu.ref(picked.join(',') + ','));
          status(page.t('installEnded'));
        } catch (e) {
          status(failed(e));
        }
        show(yield* refresh(status_, list));
      });
    }

    var all = document.getElementById('installPicked');
    if (all) all.addEventListener('click', runPicked);

    ncu.page(function* () {
      yield* page.texts();
      doc = yield* settings();
      status_ = yield* create(doc, 'GETSTATUS');
      run = yield* create(doc, 'RUN');
      if (!status_) status(page.t('noCenterList'));
      show(yield* refresh(status_, list));
    });
  }

  // A fact of sysinfo.xml as the page shows it, or '' when the computer did not tell it: the
  // file writes the Windows text, the memory and the media player's version with words of
  // their own around the value ("(BUILD ...)", "MB RAM", "Ver."), which stay when the value
  // is missing.
  function factText(name, raw) {
    var v = String(raw).trim();
    if (name === 'OS') {
      return v.replace(/\s*\(BUILD\s*\)$/, '').replace(/\s*\(BUILD\s+/, ' (BUILD ').trim();
    }
    if (name === 'MEMORY') return /^0*\s*MB RAM$/.test(v) ? '' : v.replace(/^(\d+)\s*MB/, '$1 MB');
    if (name === 'WMP') return v.replace(/^Ver\.\s*/, '');
    return v;
  }

  // The system information: the job writes sysinfo.xml; its facts are shown in a table.
  function sysinfoPage() {
    var run = null;
    var kFacts = ['COMNAME', 'MANUFACTURER', 'MODEL', 'OS', 'LANG', 'CPU', 'MEMORY', 'BIOS', 'DIRECTX', 'WMP'];
    kTools.forEach(function (t) {
      var b = document.getElementById(t.id);
      if (b) b.addEventListener('click', function () {
        ncu.page(function* () {
          if (!run) return;
          try {
            yield ncu.call(run, 'shellexe', ncu.ref(t.type));
          } catch (e) {
            status(failed(e));
          }
        });
      });
    });
    ncu.page(function* () {
      yield* page.texts();
      var doc = yield* settings();
      var status_ = yield* create(doc, 'GETSTATUS');
      run = yield* create(doc, 'RUN');
      page.show('tools', run !== null);
      if (status_) {
        yield ncu.call(status_, 'SavePath', 4);
        yield ncu.call(status_, 'GetStatus', 4, ncu.ref(0));
      }
      var info = null;
      try {
        info = page.xml(yield ncu.read('sysinfo.xml'));
      } catch (e) {
        status(page.t('noSysinfo'));
        return;
      }
      page.render('facts', kFacts, function (f) {
        var value = factText(f, page.text(page.first(info, f)));
        return '<tr><th>' + page.escape(page.t('fact' + f)) + '</th><td id="fact' + f + '"' +
          (value ? '' : ' class="none"') + '>' + page.escape(value || page.t('unknown')) + '</td></tr>';
      });
    });
  }

  // The update option: what the tray program does with new updates, and the weekday and
  // hour at which option 3 offers the install. Written through the agent as the tray
  // program's option dialog writes them: only what changed, the schedule before the option
  // (saving the option copies the schedule into the pages' settings file).
  function optionPage() {
    var status_ = null;
    var held = '', heldDate = '';
    var kChoices = ['3', '2', '1', '4'];

    // The schedule "weekday,hour" (weekday 0 every day, 1 to 7 Sunday to Saturday; hour 0 to
    // 23) as [weekday, hour]; every day from 03:00 when it is empty or not of that form.
    function schedule(value) {
      var m = /^\s*([0-7])\s*,\s*([0-9]{1,2})\s*$/.exec(value || '');
      if (!m || Number(m[2]) > 23) return [0, 3];
      return [Number(m[1]), Number(m[2])];
    }

    function box(c) {
      return document.getElementById('opt' + c);
    }

    function chosen() {
      var found = '';
      kChoices.forEach(function (c) {
        var el = box(c);
        if (el && el.checked) found = c;
      });
      return found;
    }

    function choose(c) {
      kChoices.forEach(function (k) {
        var el = box(k);
        if (el) el.checked = k === c;
      });
      ['optDay', 'optHour'].forEach(function (id) {
        var el = document.getElementById(id);
        if (el) el.disabled = c !== '3';
      });
    }

    function fillSchedule(when) {
      var days = [], hours = [];
      for (var d = 0; d <= 7; ++d) days.push('<option value="' + d + '">' + page.escape(page.t('day' + d)) + '</option>');
      for (var h = 0; h <= 23; ++h) hours.push('<option value="' + h + '">' + (h < 10 ? '0' : '') + h + ':00</option>');
      var day = document.getElementById('optDay'), hour = document.getElementById('optHour');
      if (day) {
        day.innerHTML = days.join('');
        day.value = String(when[0]);
      }
      if (hour) {
        hour.innerHTML = hours.join('');
        hour.value = String(when[1]);
      }
    }

    function save() {
      ncu.page(function* () {
        if (!status_) return;
        var c = chosen();
        if (!c) return;
        try {
          if (c === '3') {
            var day = document.getElementById('optDay'), hour = document.getElementById('optHour');
            var when = (day ? day.value : '0') + ',' + (hour ? hour.value : '3');
            if (held !== '3' || when !== heldDate.trim()) {
              yield ncu.call(status_, 'SaveValue', 'optdate', when);
              yield ncu.call(status_, 'SaveValue', 'opt', '3');
              heldDate = when;
            }
          } else if (held !== c) {
            yield ncu.call(status_, 'SaveValue', 'opt', c);
          }
          held = c;
          status(page.t('optionSaved'));
        } catch (e) {
          status(failed(e));
        }
      });
    }

    function version() {
      ncu.page(function* () {
        if (!status_) return;
        yield ncu.call(status_, 'SavePath', 6);
        yield ncu.call(status_, 'GetStatus', 6, ncu.ref(0));
      });
    }

    kChoices.forEach(function (c) {
      var el = box(c);
      if (el) el.addEventListener('click', function () { choose(c); });
    });
    var b = document.getElementById('save');
    if (b) b.addEventListener('click', save);
    var v = document.getElementById('version');
    if (v) v.addEventListener('click', version);

    ncu.page(function* () {
      yield* page.texts();
      fillSchedule(schedule(''));
      choose('');
      var doc = yield* settings();
      status_ = yield* create(doc, 'GETSTATUS');
      page.show('buttons', status_ !== null);
      if (!status_) {
        status(page.t('noCenter'));
        return;
      }
      yield ncu.call(status_, 'SavePath', 5);
      yield ncu.call(status_, 'GetStatus', 5, ncu.ref(0));
      doc = yield* settings();
      held = setting(doc, 'OPT');
      heldDate = setting(doc, 'OPTDATE');
      fillSchedule(schedule(heldDate));
      // Any other value shows the second choice, as the tray program's dialog does.
      choose(kChoices.indexOf(held) >= 0 ? held : '2');
    });
  }

  // The downloaded updates: the list rebuilt on every visit; a cleared box leaves an update out.
  function downPage() {
    var down = null, items = [];

    function draw() {
      page.render('rows', items, function (it, i) {
        return '<tr class="row"><td class="pick"><input type="checkbox" id="pick' + i + '"' +
          (it.notused === '1' ? '' : ' checked="checked"') + '/></td>' +
          '<td class="name"><span id="name' + i + '">' + page.escape(it.title || it.desc) + '</span></td>' +
          '<td class="ver" id="ver' + i + '">' + page.escape(it.ver) + '</td>' +
          '<td class="size">' + page.escape(it.desc) + '</td></tr>';
      });
      items.forEach(function (it, i) {
        var box = document.getElementById('pick' + i);
        if (box) box.addEventListener('click', function () { mark(i, box.checked); });
      });
      page.setText('count', items.length ? page.t('downCount', items.length) : page.t('noDown'));
    }

    function* load() {
      try {
        var doc = page.xml(yield ncu.read('html\\down\\d_list.xml'));
        items = page.all(doc, 'list').map(function (n) {
          return {
            id: page.attr(n, 'up_listid'), title: page.attr(n, 'up_reasontitle'), desc: page.attr(n, 'up_typedesc'),
            ver: page.attr(n, 'up_typever'), notused: page.attr(n, 'notused')
          };
        });
      } catch (e) {
        items = [];
      }
      draw();
    }

    function mark(i, taken) {
      ncu.page(function* () {
        if (!down) return;
        try {
          yield ncu.call(down, 'Check_Select', items[i].id, taken ? 0 : 1);
        } catch (e) {
          status(failed(e));
        }
        yield* load();
      });
    }

    ncu.page(function* () {
      yield* page.texts();
      var doc = yield* settings();
      down = yield* create(doc, 'DOWN');
      if (down) yield ncu.call(down, 'Make_DownList');
      else status(page.t('noCenter'));
      yield* load();
    });
  }

  function start() {
    var el = document.getElementById('page');
    var name = el ? el.getAttribute('data-page') : '';
    try {
      if (Object.prototype.hasOwnProperty.call(kLists, name)) listPage(kLists[name]);
      else if (name === 'sysinfo') sysinfoPage();
      else if (name === 'option') optionPage();
      else if (name === 'down') downPage();
    } catch (e) {
      status(failed(e));
    }
  }

  ncu.onerror = function (e) { status(failed(e)); };
  start();

  return { entries: entries, action: action };
})();
