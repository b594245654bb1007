#pragma once
// batchsetup's shadow window: a translucent, slightly larger window behind the install
// window that frames it like a soft shadow. It hides while the install window is dragged
// and takes its place again behind it once the drag ends. For an owner other than the two
// install windows it stays a plain window.

#include <string>
#include <string_view>

#include "forms/controls.h"
#include "forms/form.h"

namespace setuptools {

class Batch_Program;

class frmTrans : public forms::Form {
 public:
  explicit frmTrans(Batch_Program& p);

  static constexpr int kWidth = 7260;
  static constexpr int kHeight = 5025;
  static constexpr int kRegionWidth = 484;
  static constexpr int kRegionHeight = 335;
  static constexpr int kAlpha = 180;
  // Where it sits relative to its owner (twips).
  static constexpr int kLeftOffset = 90;
  static constexpr int kTopOffset = 105;

  forms::Timer Timer1{this, "Timer1"};
  forms::Timer Timer2{this, "Timer2"};

  // The install window the owner name names; nullptr for another name or when it is not
  // loaded.
  forms::Form* Owner_Window() const;
  // Places the window behind its owner.
  void Backdrop_Place();

 protected:
  void Form_Load() override;

 private:
  void Timer2_Timer();
  Batch_Program& p_;
};

// Whether an owner name is one of the two install windows (any case).
bool Trans_Owner_Known(std::string_view owner_name);

}  // namespace setuptools
