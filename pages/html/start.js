// start.js: the start pages' words and their version link. The link asks the web agent for
// its version window (the agent's job 6, which no page code gates); without the agent the
// link says so.
var startPage = (function () {
  'use strict';

  var kVersionJob = 6;

  // The agent's status class from the pages' settings file ('' when it names none).
  function statusClass(settingsText) {
    try {
      return page.text(page.first(page.xml(settingsText), 'GETSTATUS')).trim();
    } catch (e) {
      return '';
    }
  }

  function version() {
    ncu.page(function* () {
      var clsid = '';
      try {
        clsid = statusClass(yield ncu.read('html\\norvikmaster.xml'));
      } catch (e) {
        clsid = '';
      }
      if (!clsid) {
        page.setText('status', page.t('noVersion'));
        return;
      }
      try {
        var agent = yield ncu.create('clsid:' + clsid);
        yield ncu.call(agent, 'SavePath', kVersionJob);
        yield ncu.call(agent, 'GetStatus', kVersionJob, ncu.ref(0));
      } catch (e) {
        page.setText('status', page.t('noVersion'));
      }
    });
    return false;
  }

  var link = document.getElementById('version');
  if (link) link.addEventListener('click', version);
  ncu.page(function* () {
    yield* page.texts();
  });

  return { statusClass: statusClass };
})();
