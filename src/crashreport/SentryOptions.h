#pragma once

#include <QString>

// Settings of the crash-report client. The defaults are the client's own; start-up sets the
// program's values right after the client is made.
struct SentryOptions {
    // Kept for callers written for other platforms; nothing here reads them.
    bool android_remove_line_numbers = true;
    // Release name of events and sessions; empty: the executable's file name.
    QString app_name;
    bool get_battery_status = false;
    // Whether event stack frames carry their code addresses.
    bool include_StackFrame_address = false;
    // Longest breadcrumb trail; longer trails are folded (see SentryController::CleanupBreadcrumbs).
    int max_breadcrumbs = 100;
    // How many of the oldest breadcrumbs survive a fold.
    int persistant_breadcrumbs = 10;
    // Share of reports and session updates that are sent.
    double sample_rate = 1.0;
    // Store every report on disk before posting it.
    bool save_before_sending = false;
    // Share of transactions that are sent.
    double traces_sample_rate = 0.1;
};
