/*
 * Grows the envelope in one byte array from the header line on; AddLastItem leaves its payload
 * without a closing line feed, so an item added afterwards would run into it.
 */
#include "crashreport/SentryEnvelope.h"

SentryEnvelope::SentryEnvelope(const Json::Value& header) : mBody(Json::DumpUtf8(header) + '\n') {}

void SentryEnvelope::AddItem(const Json::Value& itemHeader, const QByteArray& payload) {
    mBody += Json::DumpUtf8(itemHeader) + '\n' + payload + '\n';
}

void SentryEnvelope::AddLastItem(const Json::Value& itemHeader, const QByteArray& payload) {
    mBody += Json::DumpUtf8(itemHeader) + '\n' + payload;
}

void SentryEnvelope::AddRaw(const QByteArray& item) {
    mBody += item;
}
