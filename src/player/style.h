#pragma once
// The look of every screen, in one place: the palette, the face of each role (fill, border, text
// colour, corner radius), and how pressed and disabled controls differ. Text sizes by role are
// the canvas layout's (platform/canvas_layout.cpp), which measures texts for the layout check;
// docs/screens.md describes the whole style for designers.
//
// Every text is drawn at a contrast of at least kMinContrast against what it sits on: a colour the
// game gives a text (the clock's red) is kept, darkened or lightened only as far as that needs.

#include "platform/canvas_layout.h"
#include "platform/math.h"

namespace player::style {

using platform::Color;
using platform::Role;

inline constexpr float kMinContrast = 4.5f;

// The palette.
inline constexpr Color kInk{0.067f, 0.094f, 0.153f, 1};        // #111827, dark text
inline constexpr Color kPaper{0.973f, 0.980f, 0.988f, 1};      // #F8FAFC, light text
inline constexpr Color kNight{0.059f, 0.090f, 0.165f, 1};      // #0F172A, menu backdrop
inline constexpr Color kSlate{0.118f, 0.161f, 0.231f, 1};      // #1E293B, panels
inline constexpr Color kSlateEdge{0.278f, 0.333f, 0.412f, 1};  // #475569
inline constexpr Color kAmber{0.961f, 0.620f, 0.043f, 1};      // #F59E0B, buttons
inline constexpr Color kAmberEdge{0.706f, 0.325f, 0.035f, 1};  // #B45309
inline constexpr Color kGold{0.984f, 0.749f, 0.141f, 1};       // #FBBF24, badges' marks
inline constexpr Color kCloud{0.945f, 0.961f, 0.976f, 1};      // #F1F5F9, cards
inline constexpr Color kCloudEdge{0.796f, 0.835f, 0.882f, 1};  // #CBD5E1
inline constexpr Color kGreen{0.133f, 0.773f, 0.369f, 1};      // #22C55E, bars
inline constexpr Color kLetterbox{0, 0, 0, 1};
inline constexpr Color kScrim{0.02f, 0.03f, 0.06f, 0.55f};  // over the screen beneath a dialog

// How an element of a role is drawn. A radius below 0 rounds the short side fully (a pill or a
// disc); radii and borders are canvas units.
struct Face {
  Color fill;  // alpha 0: no fill
  Color border;
  Color text;
  float radius = 0;
  float border_width = 0;
};

Face face(Role role);

// An element held down by the pointer or a key, and one whose button is switched off.
Color pressed(Color fill);
Color disabled(Color fill);

// The contrast ratio of two colours, 1 to 21 (relative luminance of sRGB colours).
float contrast(Color a, Color b);
// `text` moved toward black or white just far enough for kMinContrast against `backdrop`.
Color legible(Color text, Color backdrop);

}  // namespace player::style
