#pragma once
// The standard controls: TEdit, the one-line text field; TLabel, text on a form; TButton, the
// grey push button.
#include <kalot/vcl/core/Cpp20.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <kalot/vcl/controls/Controls.h>

namespace vcl {

class TTimer;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
const TEnumInfo& AlignmentInfo();

// The lines of a text as a canvas's font lays them out in Width pixels: the text breaks at
// carriage returns and line feeds (CR LF counts once) and, with WordWrap, between words (the
// spaces where it breaks are dropped, as are those at the start and end of a paragraph); a
// word wider than Width breaks between characters.
std::vector<std::string> WrapText(TCanvas& Canvas, const std::string& Text, int Width, bool WordWrap);

// Shows one line of text in a sunken field. The text can always be set from code; the user
// types into it, moves the caret and selects with the keyboard and the mouse, and cuts, copies
// and pastes through the clipboard (Ctrl+X, Ctrl+C, Ctrl+V; Ctrl+A selects all). A read-only
// field lets the user select and copy only. While focused it shows a blinking caret and the
// selection; positions count characters (code points) of the UTF-8 text.
class TEdit : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TEdit)
public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;

  const std::string& Text() const { return FText; }
  // Puts the caret after the text, and fires OnChange when the text differs.
  void SetText(const std::string& Value);
  void Clear() { SetText(""); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // The most characters the user can enter; 0 for no limit. Text set from code is not cut.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value < 0 ? 0 : Value; }
  // Fired after every change of the text, by the user or by code.
  TNotifyEvent OnChange;
  // A character shown in place of each character of the text (a password field), or empty to
  // show the text; the text itself is unchanged, and the field copies nothing to the
  // clipboard. Only the first character of Value counts.
  const std::string& PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(const std::string& Value);

  // The selection: from SelStart, SelLength characters (the caret is at its moving end).
  int SelStart() const;
  void SetSelStart(int Value);
  int SelLength() const;
  void SetSelLength(int Value);
  std::string SelText() const;
  // Replaces the selection with Value (inserts at the caret when nothing is selected).
  void SetSelText(const std::string& Value);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  // Replaces the characters from Start to End with Value as the user would: nothing in a
  // read-only field, Value up to its first line break and cut to what MaxLength leaves room
  // for. False when nothing changed.
  bool EditText(int Start, int End, std::string Value);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // Whether the blinking caret is in its visible phase (only while focused).
  bool CaretShown() const { return FCaretShown; }
  // The box of character Index (counted in characters) as last painted, in client
  // coordinates; empty past the text. Characters of a ligature share its width.
  TRect CharacterExtents(int Index) const override;
  // The index of the character drawn at client point (X, Y); -1 where there is none.
  int OffsetAtPoint(int X, int Y) const override;
  // Its text as assistive technology edits it (TControl::HasEditableText).
  bool HasEditableText() const override { return true; }
  std::pair<int, int> TextSelection() const override;
  bool SelectText(int Start, int End) override;
  bool ReplaceText(int Start, int End, const std::string& Text) override { return EditText(Start, End, Text); }
  bool DoTextCommand(TTextCommand Command) override;

  // Where the text is drawn: the field inside its border of two frames, less a margin (at
  // scale 1 each frame and the margin are one pixel wide).
  TRect TextRect() const;
  // Also scales the frames and the margin (at least a pixel each).
  void ChangeScale(int M, int D) override;

  void KeyDown(TKey& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  bool WantsKey(TKey Key, TShiftState Shift) const override;
  // Shows the composition at the caret, underlined, with its cursor, until it ends or is
  // committed; the input method's candidate window is placed at the caret.
  void ImeComposition(const std::string& Text, int Cursor) override;
  const std::string& Composition() const { return FComposition; }
  // Deletes whole characters: a count that ends inside one takes all of it.
  void ImeDeleteSurrounding(int Before, int After) override;
  // A single-line text, editable or read-only, with its text and caret.
  void Describe(TAccessibleInfo& Info) const override;

  // How long each phase of the caret's blinking lasts.
  static constexpr int CaretBlinkTime = 530;

protected:
  // The sunken border, the face in Color and the text: left-aligned and vertically centred
  // while it fits, else scrolled so that the caret stays in view (the end of the text, until
  // the caret moves); clipped to TextRect. Focused, the selection shows in the highlight
  // colours and the caret as a line in the font colour.
  void Paint() override;
  void DoEnter() override;
  void DoExit() override;

private:
  // Byte offsets of the caret and the other end of the selection, on character boundaries.
  size_t Low() const { return std::min(FCaret, FAnchor); }
  size_t High() const { return std::max(FCaret, FAnchor); }
  void MoveCaret(size_t Pos, bool Extend);
  void ReplaceSelection(const std::string& Value);
  // The byte offset of the cluster boundary nearest to X (client coordinates).
  size_t PositionAt(int X) const;
  // The caret stop next to the caret on the screen, leftwards (-1) or rightwards (+1).
  size_t VisualNeighbour(int Direction) const;
  // The text laid out in the font.
  text::TLineLayout Layout() const;
  void ShowCaretNow();
  // Tells the window system where the caret is (client coordinates of the edit).
  void PlaceCandidateWindow(const TRect& Caret) const;
  void Changed();
  // Tells assistive technology what an edit removed and inserted at byte offset Start.
  void TextReplaced(size_t Start, const std::string& Removed, const std::string& Inserted);
  void CaretMoved();
  // The text as the field shows it, and the offset there of byte offset Pos of the text.
  std::string ShownText() const;
  size_t ShownOffset(size_t Pos) const;

  std::string FText;
  std::string FPasswordChar;
  bool FReadOnly = false;
  int FFrameWidth = 1;
  int FTextMargin = 1;
  int FCaretWidth = 1;
  int FMaxLength = 0;
  size_t FCaret = 0, FAnchor = 0;
  std::string FComposition;  // an input method's text, shown at the caret
  int FCompositionCursor = 0;  // its cursor, a byte offset into it
  int FTextX = 0;  // where the line starts in the text rectangle (negative: scrolled)
  bool FCaretShown = false;
  std::unique_ptr<TTimer> FCaretTimer;
};

// A caption on its parent, in its font, aligned left, right or centred and, with WordWrap,
// broken into lines that fit its width. With AutoSize it takes the size of its text (only
// the height when it wraps).
class TLabel : public TGraphicControl {
  KALOT_DECLARE_CLASS_INFO(TLabel)
public:
  explicit TLabel(TComponent* AOwner);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  // The background; with ParentColor the parent's colour (a change of Color clears it).
  TColor Color() const;
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  // Stored rule of Color: a label that takes its parent's colour stores nothing of it.
  static bool IsColorStored(const TPersistent& Control);
  // Without a background the parent shows between the letters.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // The label's own font, used unless ParentFont (then the parent's is used).
  TFont& Font() { return *FFont; }
  const TFont& Font() const { return *FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  static bool IsFontStored(const TPersistent& Control);

  // The lines as the label draws them.
  std::vector<std::string> Lines();
  // A label named and reading as its caption.
  void Describe(TAccessibleInfo& Info) const override;
  // The box of character Index of the text Describe gives, as the label draws it (empty for
  // a space or line break where a line ends, and past the text), and the character drawn at
  // a client point (-1 where there is none).
  TRect CharacterExtents(int Index) const override;
  int OffsetAtPoint(int X, int Y) const override;

protected:
  void Paint() override;
  // Sizes the label to its caption, now that its font and caption are read.
  void Loaded() override;
  TFont* OwnFont() override { return FParentFont ? nullptr : FFont.get(); }
  void ParentFontChanged() override;

private:
  // A line as the label draws it: where it starts in Text, its own text, its place and
  // height, and its glyphs.
  struct TPlacedLine {
    size_t Start;
    std::string Text;
    int X, Y, Height;
    text::TLineLayout Layout;
  };
  // Text's lines placed on a canvas that has the label's font and direction.
  std::vector<TPlacedLine> PlacedLines(TCanvas& Canvas, const std::string& Text) const;
  // The lines of the text Describe gives.
  std::vector<TPlacedLine> AccessibleLines() const;
  const TFont& DrawingFont() const;
  // With AutoSize, takes the size of the caption (not while loading).
  void AdjustSize();
  void FitToCaption();

  std::string FCaption;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false, FAutoSize = true, FTransparent = false, FParentFont = true, FParentColor = true;
  TColor FColor = clBtnFace;
  std::unique_ptr<TFont> FFont;
};

// The grey push button. It takes the focus (showing a dotted focus rectangle), clicks on a
// left press and release inside it, on Space, and on Return when it is the form's active
// button: the focused button, or the Default one while no other button has the focus. A
// Cancel button clicks on Escape. A click sets the form's ModalResult to the button's, then
// fires OnClick.
class TButton : public TWinControl {
  KALOT_DECLARE_CLASS_INFO(TButton)
public:
  explicit TButton(TComponent* AOwner);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  TNotifyEvent OnClick;

  // What a click does: the form's ModalResult, then OnClick.
  void Click();
  // A push button with the caption as name, pressed while down; its one action clicks.
  void Describe(TAccessibleInfo& Info) const override;
  bool DoAccessibleAction(int Index) override;
  // Whether the button shows itself pressed (a press or Space being held).
  bool Down() const { return FDown; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(TKey& Key, TShiftState Shift) override;
  void KeyUp(TKey& Key, TShiftState Shift) override;
  bool DialogKey(TKey Key, TShiftState Shift) override;
  // The frame's lines, the focus rectangle's inset and dots and the caption's shift while
  // down scale with the button.
  void ChangeScale(int M, int D) override;

protected:
  // The raised face with the caption centred (moved down and right by one line's width while
  // down), a black frame around the active button, the focus rectangle inside.
  void Paint() override;
  // Which button is active changes with the focus: the form's buttons are repainted.
  void DoEnter() override;
  void DoExit() override;

private:
  void SetDown(bool Value);
  // The focused button, or the Default one while no other button has the focus.
  bool IsActive() const;

  std::string FCaption;
  bool FDefault = false, FCancel = false;
  int FModalResult = 0;
  bool FDown = false, FTracking = false, FSpaceDown = false;
  int FLineWidth = 1;  // of each frame line, the focus dots and the shift while down
  int FFocusInset = 4;  // of the focus rectangle from the edges
};

inline const TClassRegistration<TEdit> EditClassRegistration;
inline const TClassRegistration<TLabel> LabelClassRegistration;
inline const TClassRegistration<TButton> ButtonClassRegistration;

}  // namespace vcl
