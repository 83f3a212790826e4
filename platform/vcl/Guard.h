#pragma once
// The one door through which Qt calls our code. Every signal lambda, event handler and timer of
// the toolkit runs its work inside Guarded: an error raised there goes to the application object,
// which shows the standard error box, and never travels through Qt's event loop.
#include <functional>
#include <utility>

namespace vcl {

// Runs work; returns false when it raised (the error has then been shown).
bool Guarded(const std::function<void()>& work) noexcept;

// Wraps a callable so that every call runs through Guarded; for connect() and timers:
//   connect(btn, &QPushButton::clicked, this, vcl::Guard([this] { Go(); }));
template <class F> auto Guard(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        Guarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace vcl
