#pragma once
// Message forms: the modal form that ShowMessage shows, in the look of the application's
// other forms.
#include <kalot/vcl/core/Cpp20.h>

#include <memory>
#include <string>

#include <kalot/vcl/controls/Forms.h>

namespace vcl {

// The message form's layout, in pixels.
constexpr int MessageMargin = 12;  // around the text and below the button
constexpr int MessageSpacing = 16;  // between the text and the button
constexpr int MessageTextWidth = 320;  // the widest the text runs before it wraps
constexpr int MessageButtonWidth = 75, MessageButtonHeight = 25;

// A form owned by the application, titled Title, showing Text word-wrapped in the form's
// font (carriage returns and line feeds break lines) above an OK button. The button is the
// default and the cancel button and has ModalResult mrOk, so Return, Space (it has the focus)
// and Escape close the form; it opens centred on the active form.
std::unique_ptr<TForm> CreateMessageForm(const std::string& Title, const std::string& Text);

}  // namespace vcl
