#pragma once

#include <QString>

#include <functional>

// Message boxes behind one call that tests can answer.
namespace MsgBox {

enum class Icon
{
    None,
    Critical,
    Question,
    Exclamation,
    Information,
};

enum class Buttons
{
    OkOnly,
    OkCancel,
    YesNo,
    YesNoCancel,
};

// The button the user chose, numbered as the callers expect.
enum Answer
{
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7,
};

struct Request
{
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OkOnly;
};

using Handler = std::function<Answer(const Request&)>;

// Installs a handler; an empty one puts the real, modal message box back.
void setHandler(Handler handler);
// Shows the box (its text as plain text) and returns when it is closed.
Answer show(const QString& text, const QString& title, Icon icon, Buttons buttons = Buttons::OkOnly);

} // namespace MsgBox
