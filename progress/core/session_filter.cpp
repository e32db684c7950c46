// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/core/session_filter.h"

#include "record/record_layout.h"

#include <QSqlQuery>

#include <algorithm>

namespace halvoro::progress {

namespace {

constexpr char from_placeholder[] = ":filter_from";
constexpr char until_placeholder[] = ":filter_until";
constexpr char difficulty_placeholder[] = ":filter_difficulty";
constexpr char pointer_placeholder[] = ":filter_pointer";
constexpr char record_time_format[] = "yyyy-MM-ddTHH:mm:ss.zzzZ";

// A local day's first instant as the record writes its times.
QString first_instant(const QDate& day, const QTimeZone& zone) {
    return QDateTime(day, QTime(0, 0), zone)
        .toUTC()
        .toString(QLatin1StringView(record_time_format));
}

// "name0, name1, ...": one placeholder for each of `count` values.
QString placeholders(const char* name, std::size_t count) {
    QString list;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            list += QStringLiteral(", ");
        list += QLatin1StringView(name) + QString::number(i);
    }
    return list;
}

std::vector<QString> chosen_pointer_names(const SessionChoice& choice) {
    std::vector<QString> names;
    for (const Pointer pointer : all_pointers) {
        if (choice.takes(pointer)) {
            const std::string_view name = layout::pointer_names[index_of(pointer)];
            names.push_back(QString::fromLatin1(name.data(), qsizetype(name.size())));
        }
    }
    return names;
}

} // namespace

bool SessionFilter::admits(const SessionSummary& session) const {
    return admits_session(session.id, session.player_id, session.started, session.difficulty);
}

bool SessionFilter::admits_session(qint64 id, qint64 player, const QDateTime& started,
                                   const QString& difficulty) const {
    if (!admits_player(player) || !choice.takes_session(started, difficulty, zone))
        return false;
    return !session_ids || std::binary_search(session_ids->begin(), session_ids->end(), id);
}

bool SessionFilter::admits_test(qint64 player, const QDateTime& started) const {
    SessionChoice days_only;
    days_only.from = choice.from;
    days_only.to = choice.to;
    return admits_player(player) && days_only.takes_session(started, {}, zone);
}

bool SessionFilter::admits_all() const {
    return !player_id && !session_ids && choice == SessionChoice{};
}

SessionSummary SessionFilter::of_chosen_pointers(const SessionSummary& session) const {
    if (choice.every_pointer())
        return session;
    SessionSummary chosen = session;
    chosen.total = Tally{};
    chosen.by_label = LabelTallies{};
    for (const Pointer pointer : all_pointers) {
        const std::size_t p = index_of(pointer);
        if (!takes(pointer)) {
            chosen.by_pointer[p] = Tally{};
            chosen.by_pointer_label[p] = LabelTallies{};
            continue;
        }
        chosen.total += session.by_pointer[p];
        for (const Label label : all_labels)
            chosen.by_label[index_of(label)] += session.by_pointer_label[p][index_of(label)];
    }
    return chosen;
}

QString SessionFilter::sql_condition() const {
    QStringList parts;
    if (player_id)
        parts << QStringLiteral("s.player_id = ") + QLatin1StringView(filter_player_placeholder);
    if (choice.from)
        parts << QStringLiteral("s.started_utc >= ") + QLatin1StringView(from_placeholder);
    if (choice.to)
        parts << QStringLiteral("s.started_utc < ") + QLatin1StringView(until_placeholder);
    if (!choice.difficulties.isEmpty())
        parts << QStringLiteral("s.difficulty IN (%1)")
                     .arg(placeholders(difficulty_placeholder,
                                       std::size_t(choice.difficulties.size())));
    // Only numbers: nothing to quote.
    if (session_ids)
        parts << (session_ids->empty() ? QStringLiteral("0 = 1")
                                       : QStringLiteral("s.id IN (%1)").arg(id_list(*session_ids)));
    return parts.join(QStringLiteral(" AND "));
}

QString SessionFilter::press_condition(QStringView alias) const {
    if (choice.every_pointer())
        return {};
    const std::vector<QString> names = chosen_pointer_names(choice);
    if (names.empty())
        return QStringLiteral("0 = 1");
    return alias.toString() +
           QStringLiteral(".pointer IN (%1)").arg(placeholders(pointer_placeholder, names.size()));
}

std::vector<std::pair<QByteArray, QVariant>> SessionFilter::bound_values() const {
    std::vector<std::pair<QByteArray, QVariant>> values;
    if (player_id)
        values.emplace_back(filter_player_placeholder, *player_id);
    if (choice.from)
        values.emplace_back(from_placeholder, first_instant(*choice.from, zone));
    if (choice.to)
        values.emplace_back(until_placeholder, first_instant(choice.to->addDays(1), zone));
    for (qsizetype i = 0; i < choice.difficulties.size(); ++i)
        values.emplace_back(QByteArray(difficulty_placeholder) + QByteArray::number(i),
                            choice.difficulties[i]);
    if (!choice.every_pointer()) {
        const std::vector<QString> names = chosen_pointer_names(choice);
        for (std::size_t i = 0; i < names.size(); ++i)
            values.emplace_back(QByteArray(pointer_placeholder) + QByteArray::number(qint64(i)),
                                names[i]);
    }
    return values;
}

void SessionFilter::bind(QSqlQuery& query) const {
    for (const auto& [name, value] : bound_values())
        query.bindValue(QString::fromLatin1(name), value);
}

} // namespace halvoro::progress
