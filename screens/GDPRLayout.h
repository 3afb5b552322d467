#pragma once
// The consent screen as data: the black backdrop, the popup sliding into its middle and its
// two buttons.
#include "app/PieceTable.h"

namespace plumbrix::consent {

using pieces::Place;
using pieces::Source;
// A black rectangle the size of the window; the popup slides down into its middle.
inline constexpr pieces::Piece kBackdrop{
    .source = Source::Blank, .at = {0.5f, 0.5f}, .look = {.color = {0, 0, 0}}};
inline constexpr pieces::Piece kPopup{.image = "GDPRView/gdpr_popup.png", .place = Place::Points};
// Both buttons in one menu at (0, 0) of the popup, each placed at a fraction of the popup's
// width, both across and up.
inline constexpr pieces::Piece kButtons{.source = Source::Given, .place = Place::Points};
inline constexpr pieces::Piece kPrivacyButton{
    .source = Source::Given, .image = "GDPRView/privacy_policy.png", .place = Place::Points};
inline constexpr eng::Vec2 kPrivacyAt{0.3f, 0.15f};
inline constexpr pieces::Piece kAgreeButton{
    .source = Source::Given, .image = "GDPRView/i_agree.png", .place = Place::Points};
inline constexpr eng::Vec2 kAgreeAt{0.7f, 0.15f};

inline constexpr float kLeadOnDelay = 0.2f;
inline constexpr float kSlideSeconds = 0.7f;

}  // namespace plumbrix::consent
