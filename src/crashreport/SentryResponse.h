#pragma once

#include <QString>

class SentrySocket;

// The outcome of one crash-report request: status 0 and an empty URL after a transport error.
class SentryResponse {
public:
    SentryResponse(QString url, int httpStatus, SentrySocket* caller, QString retryAfter = {})
        : mURL(std::move(url)), mHTTPStatus(httpStatus), mcaller(caller), mRetryAfter(std::move(retryAfter)) {
    }

    SentrySocket* caller() const { return mcaller; }
    int HTTPStatus() const { return mHTTPStatus; }
    QString URL() const { return mURL; }
    // The answer's "Retry-After" header, empty when it had none.
    QString RetryAfter() const { return mRetryAfter; }

    double processTime = 0;

private:
    QString mURL;
    int mHTTPStatus;
    SentrySocket* mcaller;
    QString mRetryAfter;
};
