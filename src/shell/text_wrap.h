#pragma once

#include <functional>
#include <string>

namespace tervalis {

// How wide a piece of text is drawn.
using TextMeasure = std::function<float(const std::string&)>;

// Lines broken to fit `width`, only at a blank, after a path separator or
// beside a character that is not ASCII (Chinese text has no blanks): a name
// is never cut, and one wider than the whole width stays whole. No line starts
// with a closing mark ("，", "!", ")") or ends with an opening one ("(").
std::string wrapToWidth(const std::string& text, float width, const TextMeasure& measure);

// One text wrapped, kept until the text or the width changes: for a text
// drawn every frame.
class WrappedText {
  public:
    const std::string& at(const std::string& text, float width, const TextMeasure& measure);

  private:
    std::string text_;
    float width_ = -1.0f;
    std::string wrapped_;
};

}  // namespace tervalis
