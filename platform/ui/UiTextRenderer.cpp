/*
 * Walks a control tree depth first and gathers its text. line makes a control's words from its
 * kind, and renderInto adds the disabled mark, the indentation, the annotation and the line end
 * before it goes on to the children. A hidden control hides all that is embedded in it, while one
 * without a line of its own still lets its children through at the same indent.
 */
#include "platform/ui/UiTextRenderer.h"

#include "platform/ui/UiControl.h"

namespace {

std::string titled(const UiControl& c, const std::string& rest) {
  return c.text().empty() ? rest : c.text() + ": " + rest;
}

void renderInto(const UiControl& c, const UiTextRenderer::Annotation& annotation, int indent, std::string* out) {
  if (!c.isVisible()) return;
  std::string body = UiTextRenderer::line(c);
  int childIndent = indent;
  if (!body.empty()) {
    if (!c.isActive()) body += " (disabled)";
    std::string text = std::string(static_cast<size_t>(indent), ' ') + body;
    std::string note = annotation ? annotation(c) : std::string();
    if (!note.empty()) {
      size_t column = static_cast<size_t>(UiTextRenderer::kAnnotationColumn);
      // Pads to the column if at least two blanks fit: a 46-character line is filled to 48, but
      // one of 47 gets two blanks and its note starts a place late.
      text += text.size() + 2 <= column ? std::string(column - text.size(), ' ') : std::string("  ");
      text += note;
    }
    *out += text + "\n";
    // Only reached when the box has drawn a line, so the children of an untitled group box are not
    // indented.
    if (c.kind() == UiControlKind::GroupBox || c.kind() == UiControlKind::TabControl) childIndent += 2;
  }
  // A radio group's buttons are on its own line.
  if (c.kind() == UiControlKind::RadioGroup) return;
  for (int i = 0; i < c.childCount(); ++i) renderInto(*c.childAt(i), annotation, childIndent, out);
}

}  // namespace

std::string UiTextRenderer::line(const UiControl& c) {
  switch (c.kind()) {
    case UiControlKind::UserPane:
      return std::string();
    case UiControlKind::GroupBox:
      return c.text().empty() ? std::string() : c.text() + ":";
    case UiControlKind::StaticText:
      return c.text();
    case UiControlKind::EditText:
      return "[" + c.text() + "]";
    case UiControlKind::PasswordField:
      // The stars are fixed at eight, so the line does not give away the password's length.
      return c.text().empty() ? "[]" : "[********]";
    case UiControlKind::CheckBox:
      return std::string(c.value() ? "[x] " : "[ ] ") + c.text();
    case UiControlKind::RadioButton:
      return std::string(c.value() ? "(*) " : "( ) ") + c.text();
    case UiControlKind::RadioGroup: {
      std::string buttons;
      for (int i = 0; i < c.childCount(); ++i) {
        const UiControl* b = c.childAt(i);
        // A hidden button is left out here and, as renderInto does not go into a radio group,
        // shows nowhere else either.
        if (b->kind() != UiControlKind::RadioButton || !b->isVisible()) continue;
        if (!buttons.empty()) buttons += "  ";
        buttons += std::string(b->value() ? "(*) " : "( ) ") + b->text();
      }
      return titled(c, buttons);
    }
    case UiControlKind::PopupButton: {
      std::string item = c.chosenItem();
      // With nothing chosen, a pop-up titled "Format" reads "Format: -".
      return titled(c, item.empty() ? "-" : item);
    }
    case UiControlKind::PushButton:
      return "<" + c.text() + ">";
    case UiControlKind::TabControl: {
      std::string tabs;
      for (size_t i = 0; i < c.menuItems().size(); ++i) {
        if (!tabs.empty()) tabs += "  ";
        // The value counts from 1 and the index from 0: value 2 puts the brackets around item 1,
        // and value 0 around none.
        bool chosen = static_cast<int32_t>(i + 1) == c.value();
        tabs += chosen ? "[" + c.menuItems()[i] + "]" : c.menuItems()[i];
      }
      return "Tabs: " + tabs;
    }
    case UiControlKind::Picture:
      return "(picture)";
  }
  return std::string();
}

std::string UiTextRenderer::render(const UiControl& control, const Annotation& annotation, int indent) {
  std::string out;
  renderInto(control, annotation, indent, &out);
  return out;
}
