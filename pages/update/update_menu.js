// update_menu.js: the buttons of the update list. The list-and-setup control draws the list;
// its own buttons lie outside its visible width, so these call the members that stand for
// them, and the page shows how many updates are selected. The control's details image
// answers its click with nothing, so the page offers no button for it.
(function () {
  'use strict';

  var setup = null;

  function showCount() {
    return ncu.call(setup, 'Get_File_Count');
  }

  // Runs a member of the control, then shows the count again; a failed call is told in the
  // status line.
  function press(member) {
    ncu.page(function* () {
      if (!setup) return;
      try {
        yield ncu.call(setup, member);
      } catch (e) {
        page.setText('status', page.t('failed', (e.number >>> 0).toString(16)));
      }
      page.setText('count', page.t('selected', yield showCount()));
    });
  }

  function bind(id, member) {
    var el = document.getElementById(id);
    if (el) el.addEventListener('click', function () { press(member); });
  }

  ncu.page(function* () {
    yield* page.texts();
    setup = yield ncu.object('setup');
    if (!setup) {
      page.show('buttons', false);
      page.setText('status', page.t('noList'));
      return;
    }
    var rows = yield ncu.call(setup, 'Get_ListCount');
    page.show('buttons', rows >= 0);
    page.setText('count', page.t('selected', yield showCount()));
  });

  bind('selectAll', 'img_TotSelect_Click');
  bind('unselectAll', 'img_TotUNSelect_Click');
  bind('install', 'cmd_Setup_Total_Click');
})();
