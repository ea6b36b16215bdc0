// A user's own names beside every installed header: none of them may clash with what the
// headers declare, and no macro of the headers may change them.
#include <kalot/KalotBtn.h>
#include <kalot/vcl/controls/ExtCtrls.h>
#include <kalot/vcl/controls/Forms.h>
#include <kalot/vcl/controls/StdCtrls.h>
#include <kalot/vcl/core/Resources.h>
#include <kalot/vcl/core/Unicode.h>
#include <kalot/vcl/graphics/PngFile.h>
#include <kalot/vcl/graphics/TextEngine.h>
#include <kalot/vcl/platform/MemoryWindow.h>
#include <kalot/vcl/platform/SdlWindow.h>
#include <kalot/vcl/streaming/Filer.h>
#include <kalot/vcl/streaming/Parser.h>
#include <kalot/vcl/streaming/TextForm.h>

struct Exception {};
struct TObject {};
struct TComponent {};
struct TForm {};
struct TColor {};
const char* Application = "mine";
double Round(double X) { return X; }
double Ceil(double X) { return X; }
double Floor(double X) { return X; }
void ShowMessage(const char*) {}
void RegisterClass() {}
int Min(int A, int B) { return A < B ? A : B; }
int Max(int A, int B) { return A > B ? A : B; }
enum TAlign { alNone, alClient };
enum TBorderStyle { bsNone, bsSingle };
constexpr int clBlack = 0, clWhite = 1;

int main() {
  ShowMessage(Application);
  RegisterClass();
  return Min(int(Round(1.0) + Ceil(0.0) + Floor(0.0)), Max(clBlack, clWhite)) + alNone + bsNone;
}
