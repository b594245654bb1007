// The entry of the browser view's library (built apart from the backend, see web_module.h).
#include "forms/qt/web_module.h"
#include "forms/qt/display.h"
#include "forms/qt/web_view.h"

extern "C" __attribute__((visibility("default"))) const forms::qt::Web_Module* ncu_web_module() {
  using namespace forms::qt;
  static const Web_Module table = [] {
    prepare_web_engine();
    return Web_Module{&make_web_view,   &place_web_views, &release_web_views,
                      &close_web_views, &web_page_of,     &web_widget_of};
  }();
  return &table;
}
