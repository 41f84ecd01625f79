#pragma once

#include <QString>

// Settings of the crash-report client.
struct SentryOptions {
    bool include_StackFrame_address = false;
    int max_breadcrumbs = 100;
    double sample_rate = 1.0;
    bool save_before_sending = false;
    QString app_name;
    double traces_sample_rate = 0.1;
};
