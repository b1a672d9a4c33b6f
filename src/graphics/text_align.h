// Horizontal placement of each wrapped line of text.
#pragma once

enum class TextAlign { Left, Centre };
