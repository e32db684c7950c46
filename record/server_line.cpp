// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/server_line.h"

#include "record/libpq.h"

#include "rules/practice_options.h"

#include <QSettings>
#include <QStringList>

#include <memory>

namespace halvoro {

namespace {

constexpr auto server_key = "record/server";
// A server that does not answer costs the game a wait this long at most per try, on a thread
// that is not the game's; the line may set its own.
constexpr auto default_connect_timeout_s = "5";

struct FreeOptions {
    void operator()(PQconninfoOption* options) const { libpq()->conninfo_free(options); }
};

// A value quoted for a key=value connection string.
QString quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

} // namespace

QString read_record_server(const QSettings& settings) {
    const QVariant value = settings.value(QLatin1String(server_key));
    // An INI value with a comma and no quotes reads as a list (a URI naming several hosts).
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',').trimmed();
    return value.toString().trimmed();
}

QString read_record_server() {
    const QSettings settings(practice_settings_path(), QSettings::IniFormat);
    return read_record_server(settings);
}

ServerAddress server_address(const QString& line) {
    const Libpq* const pq = libpq();
    if (!pq)
        return {{},
                QStringLiteral("the record server line in halvoro.conf needs libpq (Debian's "
                               "libpq5, which libqt6sql6-psql brings); it is not used")};
    const QByteArray text = line.toUtf8();
    char* message = nullptr;
    std::unique_ptr<PQconninfoOption, FreeOptions> options(
        pq->conninfo_parse(text.constData(), &message));
    if (!options) {
        QString reason =
            message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
        pq->freemem(message);
        return {{},
                QStringLiteral("the record server line in halvoro.conf cannot be read: %1")
                    .arg(reason)};
    }
    QStringList pairs;
    bool has_timeout = false;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == u"password")
            return {{},
                    QStringLiteral("the record server line in halvoro.conf holds a password; it is "
                                   "not used: keep the password in ~/.pgpass instead")};
        // Qt's driver reads a semicolon as a separator, wherever it stands.
        if (value.contains(u';'))
            return {{},
                    QStringLiteral("the record server line in halvoro.conf has a semicolon in %1, "
                                   "which cannot be passed on; it is not used")
                        .arg(keyword)};
        has_timeout = has_timeout || keyword == u"connect_timeout";
        pairs << keyword + u'=' + quoted(value);
    }
    if (!has_timeout)
        pairs << QStringLiteral("connect_timeout=") + QLatin1String(default_connect_timeout_s);
    return {pairs.join(u' '), std::nullopt};
}

} // namespace halvoro
