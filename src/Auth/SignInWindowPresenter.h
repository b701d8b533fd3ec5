#pragma once

// How the application comes back to the front when a sign-in returns from the browser. The views
// implement it and the composition root installs it; with none installed nothing is raised.
class SignInWindowPresenter {
public:
    virtual ~SignInWindowPresenter() = default;

    // Brings the application's ordinary windows to the front.
    virtual void bringApplicationForward() = 0;
};
