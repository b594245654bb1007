// update_find.js: the update search, shown (update_find.htm) or in a hidden browser
// (update_find_tot.htm). Before the finder control of the page runs, the web agent brings the
// three detection lists up to date (its jobs 11, 22 and 33, when the agent is registered),
// since the finder falls back on them; the finder then builds the item list and sends the
// page on to the update menu. A page left showing tells why.
var updateFind = (function () {
  'use strict';

  var kListJobs = [11, 22, 33];

  // The agent's status class from the pages' settings file ('' when it names none).
  function statusClass(settingsText) {
    try {
      return page.text(page.first(page.xml(settingsText), 'GETSTATUS')).trim();
    } catch (e) {
      return '';
    }
  }

  function refreshLists() {
    ncu.page(function* () {
      yield* page.texts();
      var settings;
      try {
        settings = yield ncu.read('html\\norvikmaster.xml');
      } catch (e) {
        return;
      }
      var clsid = statusClass(settings);
      if (!clsid) return;
      var agent;
      try {
        agent = yield ncu.create('clsid:' + clsid);
      } catch (e) {
        return;  // the agent is not registered: the finder uses the lists as they are
      }
      for (var i = 0; i < kListJobs.length; ++i) {
        yield ncu.call(agent, 'SavePath', kListJobs[i]);
        yield ncu.call(agent, 'GetStatus', kListJobs[i], 0);
      }
    });
  }

  // Still here after the finder ran: it either stopped at its page check or found the
  // server and lists unusable.
  function report() {
    ncu.page(function* () {
      yield* page.texts();
      var done = false;
      try {
        var doc = page.xml(yield ncu.read('html\\norvikmaster.xml'));
        done = page.text(page.first(doc, 'web_detect')).trim() === '1';
      } catch (e) {
        done = false;
      }
      page.setText('status', page.t(done ? 'searchDone' : 'searchNotRun'));
    });
  }

  refreshLists();
  window.onload = report;

  return { statusClass: statusClass };
})();
