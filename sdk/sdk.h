// Stand-ins for the phone SDKs the game talks to (ads, analytics, attribution, store review,
// vibration, reachability, playable-ad runtime), with the calls and callbacks of SDKs of those
// kinds and a behaviour useful on a desktop.
//
// Decisions:
// - Each SDK is a WorldService: world.Service<sdk::AdMediation>() and so on. A phone SDK is a
//   process singleton; here it lives with its world, so every test starts from a fresh one and
//   per-frame work (delays, countdowns, callback delivery) runs from the world's hooks on the
//   main thread. Network is the exception: a stateless query with a process-wide debug override.
// - All behaviour and every key come from <config dir>/settings.json (sdk/settings.h), never
//   from constants in code; content/Settings/settings.example.json shows the shapes.
// - Records go to JSON-lines files in the data dir (analytics.jsonl, tracker.jsonl) so a person
//   can read what a run sent. Keys and tokens never appear in them, in logs or on screen.
// - Screens (ad overlay, banner, debugger panel, review dialog) go through sdk::Presenter; the
//   engine-UI presenter draws them above every game canvas.
#pragma once

#include "sdk/ad_mediation.h"
#include "sdk/analytics_backend.h"
#include "sdk/attribution_tracker.h"
#include "sdk/callback.h"
#include "sdk/network.h"
#include "sdk/playable_runtime.h"
#include "sdk/presenter.h"
#include "sdk/settings.h"
#include "sdk/store_review.h"
#include "sdk/ui_presenter.h"
#include "sdk/vibration.h"
