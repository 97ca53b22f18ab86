// Where the game's lines of text go on the 80 x 30 text grid, every screen but the score table's.
#pragma once

#include "platform/Screen.h"

namespace delvaro {

// Row 1: the title and the score field during play, the summary line during the review.
inline constexpr TextPosition kTitleAt{1, 3};
inline constexpr TextPosition kScoreFieldAt{1, 65};
inline constexpr TextPosition kSummaryAt{1, 1};

// Rows 17-27 lie over the help panel below the board: the help's lines and its prompt, the skill prompt,
// "You Lose." and the prompts of Magnetic Detection and of the player's name.
inline constexpr int kFirstHelpRow = 18;
inline constexpr int kHelpColumn = 5;
inline constexpr TextPosition kSkillChoicesAt{20, 5};
inline constexpr TextPosition kSkillPromptAt{21, 5};
inline constexpr TextPosition kLoseMessageAt{18, 10};
inline constexpr TextPosition kMagneticPauseAt{25, 1};
inline constexpr TextPosition kNamePromptAt{25, 1};

// Row 28: the review's prompts. Row 30: the help line during play.
inline constexpr TextPosition kReviewPromptAt{28, 1};
inline constexpr TextPosition kHelpLineAt{30, 6};

} // namespace delvaro
