// Labels in Arabic, Hebrew, Devanagari and a mixed line, drawn by kalot-form render, against
// HarfBuzz's own hb-view drawing of the same string in the same face and size. The
// rasterisers differ, so the pictures are compared by shape: the same number of connected
// pieces of ink (joined letters, conjuncts), in the same order from left to right, and the
// same width of ink within a few percent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <kalot/vcl/core/Unicode.h>
#include "support/RunCommand.h"

namespace {

struct TGray {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

// The picture in 8-bit gray, read through ImageMagick.
TGray ReadGray(const std::string& Png) {
  TGray G;
  const std::string Raw = Png + ".gray";
  const std::string Size = Png + ".size";
  if (std::system(("convert '" + Png + "' -colorspace Gray -depth 8 gray:'" + Raw + "' && identify -format '%w %h' '" +
                   Png + "' > '" + Size + "'")
                      .c_str()) != 0)
    return G;
  std::ifstream(Size) >> G.Width >> G.Height;
  const std::string Bytes = ReadWholeFile(Raw);
  G.Pixels.assign(Bytes.begin(), Bytes.end());
  if (G.Pixels.size() != size_t(G.Width) * size_t(G.Height)) G = {};
  return G;
}

struct TPiece {
  int Left, Right;
};

// The connected pieces of ink (8-connected pixels darker than Threshold), by left edge.
std::vector<TPiece> Pieces(const TGray& G, int Threshold) {
  std::vector<int> Label(G.Pixels.size(), -1);
  std::vector<TPiece> Out;
  for (size_t Start = 0; Start < G.Pixels.size(); ++Start) {
    if (G.Pixels[Start] >= Threshold || Label[Start] >= 0) continue;
    TPiece P{G.Width, -1};
    std::vector<size_t> Stack{Start};
    Label[Start] = int(Out.size());
    while (!Stack.empty()) {
      const size_t I = Stack.back();
      Stack.pop_back();
      const int X = int(I % size_t(G.Width)), Y = int(I / size_t(G.Width));
      P.Left = std::min(P.Left, X);
      P.Right = std::max(P.Right, X + 1);
      for (int DY = -1; DY <= 1; ++DY)
        for (int DX = -1; DX <= 1; ++DX) {
          const int NX = X + DX, NY = Y + DY;
          if (NX < 0 || NY < 0 || NX >= G.Width || NY >= G.Height) continue;
          const size_t N = size_t(NY) * size_t(G.Width) + size_t(NX);
          if (G.Pixels[N] < Threshold && Label[N] < 0) {
            Label[N] = Label[Start];
            Stack.push_back(N);
          }
        }
    }
    Out.push_back(P);
  }
  std::sort(Out.begin(), Out.end(), [](const TPiece& A, const TPiece& B) { return A.Left < B.Left; });
  return Out;
}

// A string as a form file writes it: #nnn for every character beyond ASCII.
std::string FormString(const std::string& Utf8) {
  std::string Out;
  for (size_t Pos = 0; Pos < Utf8.size();)
    Out += "#" + std::to_string(uint32_t(vcl::NextCodePoint(Utf8, Pos, vcl::buReplace)));
  return Out;
}

}  // namespace

TEST(ScriptPictures, LabelsMatchHbViewByShape) {
  struct TCase {
    const char* Family;
    std::string Text;
    const char* File;
    // What hb-view draws, when not Text: it shapes one run and knows no bidirectional order,
    // so a mixed line is given to it in the visual order the algorithm gives.
    std::string Visual = "";
  };
  const std::vector<TCase> Cases = {
      {"DejaVu Sans", "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"DejaVu Sans", "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"Lohit Devanagari", "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0928\u092E\u0938\u094D\u0924\u0947",
       "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf"},
      {"DejaVu Sans", "abc \u05E9\u05DC\u05D5\u05DD 123", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
       "abc 123 \u05DD\u05D5\u05DC\u05E9"},
      {"Arial", "AVATAR Tab", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"},
  };
  constexpr int Size = 48;
  const std::string Dir = testing::TempDir();
  for (size_t I = 0; I < Cases.size(); ++I) {
    const TCase& Case = Cases[I];
    const std::string Form = Dir + "scripts" + std::to_string(I) + ".dfm", Ours = Form + ".png",
                      Theirs = Form + ".hb.png";
    std::ofstream(Form)
        << "object Form1: TForm\n  ClientWidth = 900\n  ClientHeight = 100\n"
           "  object Label1: TLabel\n    Left = 20\n    Top = 20\n    Width = 860\n    Height = 70\n    Caption = "
        << FormString(Case.Text) << "\n    ParentFont = False\n    Font.Name = '" << Case.Family
        << "'\n    Font.Height = -" << Size << "\n  end\nend\n";
    const TCommandRun Render = RunCommand(BuiltProgram("tools/kalot-form"), {"render", "--scale", "1", Form, Ours});
    ASSERT_EQ(Render.Status, 0) << Render.Err;
    const TCommandRun View = RunCommand("/usr/bin/hb-view", {"--font-funcs=ft", "--font-size=" + std::to_string(Size),
                                                             "--margin=20", "--output-format=png", "-o", Theirs,
                                                             Case.File, Case.Visual.empty() ? Case.Text : Case.Visual});
    ASSERT_EQ(View.Status, 0) << View.Err;
    // Ink is a pixel at least half covered: on the form's grey face (192) below 96, on
    // hb-view's white below 128.
    const std::vector<TPiece> A = Pieces(ReadGray(Ours), 96), B = Pieces(ReadGray(Theirs), 128);
    ASSERT_FALSE(A.empty()) << Case.Text;
    ASSERT_EQ(A.size(), B.size()) << Case.Text;
    int RightA = 0, RightB = 0;
    for (const TPiece& P : A) RightA = std::max(RightA, P.Right);
    for (const TPiece& P : B) RightB = std::max(RightB, P.Right);
    const int InkA = RightA - A.front().Left, InkB = RightB - B.front().Left;
    EXPECT_NEAR(InkA, InkB, InkB * 3 / 100 + 2) << Case.Text;
    // The same order: each piece starts at about the same fraction of the ink's width.
    for (size_t P = 0; P < A.size(); ++P)
      EXPECT_NEAR(double(A[P].Left - A.front().Left) / InkA, double(B[P].Left - B.front().Left) / InkB, 0.03)
          << Case.Text << " piece " << P;
  }
}
