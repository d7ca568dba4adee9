/*
 * Gives each role its fill, border, text colour and corner shape, and derives the variant colours
 * from a given one. Pressed and disabled fills are blends of the fill passed in, while contrast
 * and legible compare luminances of linearised sRGB channels. The functions keep no state, so call
 * order is free.
 */
#include "player/style.h"

#include <algorithm>
#include <cmath>

namespace player::style {

namespace {

constexpr Color kClear{0, 0, 0, 0};

Color with_alpha(Color c, float a) {
  return {c.r, c.g, c.b, a};
}

Color mix(Color a, Color b, float t) {
  // Alpha comes from a alone; b's is ignored.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

float linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(Color c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

}  // namespace

Face face(Role role) {
  switch (role) {
    case Role::plain:
      return {Color::white(), kClear, kPaper};
    case Role::title:
    case Role::body:
      return {kClear, kClear, kPaper};
    case Role::hud:
      return {with_alpha(kNight, 0.78f), kClear, kPaper, 0.15f};
    case Role::button:
      return {kAmber, kAmberEdge, kInk, 0.2f, 0.05f};
    case Role::control:
      return {with_alpha(kNight, 0.8f), with_alpha(kPaper, 0.55f), kPaper, -1, 0.05f};
    case Role::panel:
      return {with_alpha(kSlate, 0.97f), kSlateEdge, kPaper, 0.3f, 0.05f};
    case Role::card:
      return {kCloud, kCloudEdge, kInk, 0.25f, 0.05f};
    case Role::bar:
      return {kGreen, kClear, kPaper, 0.1f};
    case Role::badge:
      return {with_alpha(kInk, 0.92f), with_alpha(kGold, 0.9f), kGold, -1, 0.04f};
  }
  return {};
}

Color pressed(Color fill) {
  return mix(fill, {0, 0, 0, fill.a}, 0.25f);
}

Color disabled(Color fill) {
  const float grey = luminance(fill);
  return with_alpha(mix(fill, {grey, grey, grey, fill.a}, 0.7f), fill.a * 0.55f);
}

float contrast(Color a, Color b) {
  const float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color legible(Color text, Color backdrop) {
  if (contrast(text, backdrop) >= kMinContrast) return text;
  // At luminance 0.18 black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 = 4.57, so the chosen
  // end reaches 4.5 on either side.
  const Color toward =
      luminance(backdrop) > 0.18f ? Color{0, 0, 0, text.a} : Color{1, 1, 1, text.a};
  Color c = text;
  // Each step blends from the original text, not the previous c, so step 10 is full black or
  // white.
  for (int step = 1; step <= 10 && contrast(c, backdrop) < kMinContrast; ++step)
    c = mix(text, toward, static_cast<float>(step) / 10);
  return c;
}

}  // namespace player::style
