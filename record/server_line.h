// SPDX-License-Identifier: GPL-3.0-or-later
// The clinic's server, as one line of halvoro.conf names it: `[record] server = ...`, a libpq
// connection string in either of its forms (key=value pairs, or a postgresql:// URI).
#pragma once

#include <QString>

#include <optional>

class QSettings;

namespace halvoro {

// The line as written in `settings`, or empty when there is none.
QString read_record_server(const QSettings& settings);
// The same from the player's settings file (practice_settings_path()).
QString read_record_server();

// What Qt's PostgreSQL driver is to be given for a server line: its connect options, or why the
// line cannot be used.
struct ServerAddress {
    QString connect_options; // key='value' pairs, as libpq reads them
    std::optional<QString> refusal;
};
// A password in the line is refused: halvoro.conf is no place for one, where libpq's password
// file, a service file, or peer and certificate authentication keep it better.
ServerAddress server_address(const QString& line);

} // namespace halvoro
