// The question ideas of the "Ask the Room" effect: 27 ideas in the order the matcher walks them. The
// first nine answer by material; the others carry tests and rankings of the knowledge family.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lw {

// A learned room object, as far as the ideas read it.
struct oiqAskObj {
  std::string ID, Name, Class, Label, Mat, Desc;
};

struct oiqAskIdea {
  std::vector<std::string> words;  // question words that select the idea
  std::string label;               // caption of the answer (may be empty)
  std::function<bool(const oiqAskObj&)> test;                               // empty for ranking ideas
  std::function<std::vector<bool>(const std::vector<oiqAskObj>&)> rank;     // empty for the others
};

// An idea answered by objects whose material equals one of mats exactly (case-sensitive).
oiqAskIdea oiqAskMatIdea(std::string label, std::vector<std::string> mats, std::vector<std::string> words);

// The 27 ideas. Rows 10 to 27 come with their words and labels; their tests and rankings are attached by
// the knowledge family (empty until then).
const std::vector<oiqAskIdea>& oiqAskIdeas();
std::vector<oiqAskIdea>& oiqAskIdeasForStartup();

}  // namespace lw
