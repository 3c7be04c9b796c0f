// A client of the installed library.
#include <plumb/plumb.h>

#include <cstdio>

int main() {
  plumb::R3::T a = plumb::R3::All(1.0);
  const double n = plumb::R3::Norm(a);
  const plumb::LR3x3::T r = plumb::LR3x3Extras::Rotation(0.5, plumb::LR3::Axis(2));
  std::printf("%s %.17g %.17g\n", plumb::R3::ToText(a).c_str(), n, plumb::LR3x3::Det(r));
  return n > 1.7320508 && n < 1.7320509 ? 0 : 1;
}
