// SPDX-License-Identifier: GPL-3.0-or-later
// A clinic's server under many machines at once. Each simulated machine is the game's own record:
// a practice log with its writer and its sender on threads of their own, a local SQLite file of
// its own in a directory of its own, and its own login and connection to a throwaway PostgreSQL
// started here (a Unix socket in a temporary directory, nothing on a network).
//
// 1. Paced: every machine reports presses at a steady rate at once; each press's latency runs from
//    its report to the writer until the server announces the commit that holds it.
// 2. Backlog: every machine has presses waiting (as after an outage), and all senders send them at
//    once: the presses per second the server takes.
// 3. Baseline, in the same run: the same rows by a plain COPY, the fastest bulk path libpq offers,
//    into a fresh copy of the tables; then a COPY of one batch's worth, committed, for latency.
//
// Usage: bench_server [--machines N] [--rate PRESSES_PER_S] [--seconds S] [--backlog PRESSES]
// Exits with 1 when a press is missing on the server or a sender met a failure.
#include "record/outbox.h"
#include "record/record_event.h"
#include "record/server_layout.h"
#include "record/sqlite_practice_log.h"

#include "pg_kit.h"
#include "record_kit.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

using namespace halvoro;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto bench_version = "bench";
constexpr auto machine_password = "bench horse";
// A player presses about once a second; a quick one on short circles, three or four times.
constexpr double default_rate_per_s = 4;
constexpr int default_machines = 50;
constexpr int default_seconds = 20;
constexpr int default_backlog = 2000;
// The sender's batch: the baseline's latency is a COPY of this many rows.
constexpr int batch_rows = 500;
constexpr int batch_copies = 20;
// How long the paced run waits past its last report for the last presses to arrive.
constexpr auto arrival_patience = 30s;
constexpr int listen_poll_ms = 100;
constexpr auto warm_up = 1s;
// The machines' logins are this and their number, which the server's sessions name them by.
constexpr auto login_prefix = "machine_";
constexpr int presses_per_level = 12;
constexpr auto wait_sample_gap = 5ms;
constexpr int waits_shown = 6;
constexpr double ms_per_s = 1e3;
constexpr double median_quantile = 0.5;
constexpr double tail_quantile = 0.99;

struct Options {
    int machines = default_machines;
    double rate_per_s = default_rate_per_s;
    int seconds = default_seconds;
    int backlog = default_backlog;
};

Options read_options(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == u"--machines")
            options.machines = value.toInt();
        else if (name == u"--rate")
            options.rate_per_s = value.toDouble();
        else if (name == u"--seconds")
            options.seconds = value.toInt();
        else if (name == u"--backlog")
            options.backlog = value.toInt();
        else
            qFatal("bench_server: unknown option %s", qPrintable(name));
    }
    if (options.machines < 1 || options.rate_per_s <= 0 || options.seconds < 1 ||
        options.backlog < 1)
        qFatal("bench_server: every option takes a positive number");
    return options;
}

double ms_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
    return values[at];
}

QString machine_login(int machine) {
    return QLatin1String(login_prefix) + QString::number(machine);
}

SessionStart bench_session() {
    return {QStringLiteral("en"), QStringLiteral("normal"), QString::fromLatin1(bench_version), {}};
}

// libpq itself, for what Qt's driver does not offer: COPY, and waiting for a notification.
class Pg {
public:
    explicit Pg(const QString& line) : connection_(PQconnectdb(line.toUtf8().constData())) {
        if (PQstatus(connection_.get()) != CONNECTION_OK)
            qFatal("bench_server: %s", PQerrorMessage(connection_.get()));
    }
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    using Result = std::unique_ptr<PGresult, Clear>;

    Result exec(const QString& sql) {
        Result result(PQexec(connection_.get(), sql.toUtf8().constData()));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN &&
            status != PGRES_COPY_OUT)
            qFatal("bench_server: %s: %s", qPrintable(sql), PQerrorMessage(connection_.get()));
        return result;
    }
    qint64 number(const QString& sql) {
        return QByteArray(PQgetvalue(exec(sql).get(), 0, 0)).toLongLong();
    }

    QByteArray copy_out(const QString& sql) {
        exec(sql);
        QByteArray all;
        char* chunk = nullptr;
        int size = 0;
        while ((size = PQgetCopyData(connection_.get(), &chunk, 0)) > 0) {
            all.append(chunk, size);
            PQfreemem(chunk);
        }
        Result(PQgetResult(connection_.get()));
        return all;
    }
    void copy_in(const QString& sql, const QByteArray& rows) {
        exec(sql);
        if (PQputCopyData(connection_.get(), rows.constData(), static_cast<int>(rows.size())) !=
                1 ||
            PQputCopyEnd(connection_.get(), nullptr) != 1)
            qFatal("bench_server: COPY: %s", PQerrorMessage(connection_.get()));
        const Result result(PQgetResult(connection_.get()));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            qFatal("bench_server: COPY: %s", PQerrorMessage(connection_.get()));
    }

    // Waits up to `wait_ms` for notifications; whether one came.
    bool wait_for_notification(int wait_ms) {
        pollfd socket{PQsocket(connection_.get()), POLLIN, 0};
        if (::poll(&socket, 1, wait_ms) < 0)
            return false;
        PQconsumeInput(connection_.get());
        bool any = false;
        while (PGnotify* notice = PQnotifies(connection_.get())) {
            PQfreemem(notice);
            any = true;
        }
        return any;
    }

private:
    struct Finish {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };
    std::unique_ptr<PGconn, Finish> connection_;
};

// A database with the record's layout, made by the same code as --init-server.
QString fresh_record(PgServer& server) {
    const QString database = server.make_record_database();
    if (database.isEmpty())
        qFatal("bench_server: no record database: %s", qPrintable(server.last_sql_error()));
    return database;
}

// The highest sequence the server holds of each machine's session (by its login).
std::vector<qint64> arrived(Pg& admin, int machines) {
    std::vector<qint64> highest(static_cast<std::size_t>(machines), 0);
    const Pg::Result result = admin.exec(QStringLiteral(
        "SELECT substr(recorded_by::text, length('machine_') + 1)::int, COALESCE((SELECT"
        " max(sequence) FROM presses p"
        " WHERE p.session_id = s.id), 0) FROM sessions s WHERE recorded_by::text LIKE "
        "'machine_%'"));
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const int machine = QByteArray(PQgetvalue(result.get(), row, 0)).toInt();
        if (machine >= 0 && machine < machines)
            highest[static_cast<std::size_t>(machine)] =
                QByteArray(PQgetvalue(result.get(), row, 1)).toLongLong();
    }
    return highest;
}

// The server's transactions that wrote, counted by the ids they took: each takes one, and reading
// the counter takes one too.
qint64 transaction_ids(Pg& admin) {
    return admin.number(QStringLiteral("SELECT txid_current()"));
}

struct Paced {
    int presses = 0;
    double seconds = 0;
    double median_ms = 0;
    double tail_ms = 0;
    // The same without the presses of each session's first second, when every machine opens
    // its file and its connection at once.
    double steady_tail_ms = 0;
    qint64 transactions = 0;
    bool complete = false;
};

Paced run_paced(PgServer& server, const Options& options) {
    const QString database = fresh_record(server);
    const int count = static_cast<int>(options.rate_per_s * options.seconds);
    const auto gap = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / options.rate_per_s));
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    // Each press's report, in steady-clock ticks: written by its machine, read here once the
    // server holds it.
    std::vector<std::vector<std::atomic<SteadyClock::rep>>> reported;
    for (int m = 0; m < options.machines; ++m) {
        homes.push_back(std::make_unique<QTemporaryDir>());
        reported.emplace_back(static_cast<std::size_t>(count));
    }

    Pg admin(server.line(database));
    admin.exec(QStringLiteral("LISTEN ") + QLatin1String(record_channel));
    const qint64 ids_before = transaction_ids(admin);
    const auto start = SteadyClock::now() + 500ms;
    std::vector<std::thread> machines;
    for (int m = 0; m < options.machines; ++m) {
        machines.emplace_back([&, m] {
            SqlitePracticeLog log(homes[static_cast<std::size_t>(m)]->path(),
                                  QString::fromLatin1(bench_version),
                                  server.line(database, machine_login(m)));
            log.start_session(bench_session());
            // The machines' presses are spread over the gap, as players' are.
            const auto first = start + gap * m / options.machines;
            auto& times = reported[static_cast<std::size_t>(m)];
            for (int k = 0; k < count; ++k) {
                std::this_thread::sleep_until(first + gap * k);
                times[static_cast<std::size_t>(k)] = SteadyClock::now().time_since_epoch().count();
                log.record_judgment(numbered_judgment(1 + k / presses_per_level, k));
            }
            log.end_session();
            log.close();
        });
    }

    // Each press is taken as arrived when the first announcement after its commit is read.
    std::vector<qint64> seen(static_cast<std::size_t>(options.machines), 0);
    std::vector<double> latencies;
    std::vector<double> steady_latencies;
    SteadyClock::time_point last_arrival = start;
    const auto give_up = start + std::chrono::seconds(options.seconds) + arrival_patience;
    bool complete = false;
    while (!complete && SteadyClock::now() < give_up) {
        admin.wait_for_notification(listen_poll_ms);
        const auto now = SteadyClock::now();
        const std::vector<qint64> highest = arrived(admin, options.machines);
        complete = true;
        for (std::size_t m = 0; m < highest.size(); ++m) {
            for (qint64 sequence = seen[m] + 1; sequence <= highest[m]; ++sequence) {
                const SteadyClock::time_point reported_at(SteadyClock::duration(
                    reported[m][static_cast<std::size_t>(sequence - 1)].load()));
                latencies.push_back(ms_between(reported_at, now));
                if (reported_at >= start + warm_up)
                    steady_latencies.push_back(latencies.back());
                last_arrival = now;
            }
            seen[m] = std::max(seen[m], highest[m]);
            complete = complete && seen[m] == count;
        }
    }
    for (std::thread& machine : machines)
        machine.join();
    Paced paced;
    paced.transactions = transaction_ids(admin) - ids_before - 1;
    paced.presses = static_cast<int>(latencies.size());
    paced.seconds = ms_between(start, last_arrival) / ms_per_s;
    paced.median_ms = quantile(latencies, median_quantile);
    paced.tail_ms = quantile(latencies, tail_quantile);
    paced.steady_tail_ms = quantile(steady_latencies, tail_quantile);
    paced.complete = complete;
    return paced;
}

// What some of the server's processes are doing, by wait event, sampled every little while on a
// thread of its own until stopped: where many writers at once lose their time.
struct Waits {
    std::map<QString, int> counts;
    int samples = 0;
};
class WaitSampler {
public:
    WaitSampler(const QString& line, const QString& which)
        : thread_([this, line, which] {
              Pg watcher(line);
              while (running_) {
                  const Pg::Result result = watcher.exec(
                      QStringLiteral("SELECT COALESCE(wait_event_type || ': ' || wait_event, 'on"
                                     " a CPU') FROM pg_stat_activity WHERE state = 'active' AND ") +
                      which);
                  for (int row = 0; row < PQntuples(result.get()); ++row)
                      ++waits_.counts[QString::fromUtf8(PQgetvalue(result.get(), row, 0))];
                  ++waits_.samples;
                  std::this_thread::sleep_for(wait_sample_gap);
              }
          }) {}
    WaitSampler(const WaitSampler&) = delete;
    WaitSampler& operator=(const WaitSampler&) = delete;
    ~WaitSampler() { stop(); }
    Waits stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        return waits_;
    }

private:
    std::atomic<bool> running_{true};
    Waits waits_;
    std::thread thread_;
};

void print_waits(const Waits& waits, int processes) {
    std::vector<std::pair<int, QString>> sorted;
    for (const auto& [wait, count] : waits.counts)
        sorted.push_back({count, wait});
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < std::size_t(waits_shown); ++i)
        std::printf("    %5.1f of %d: %s\n",
                    sorted[i].first / static_cast<double>(std::max(waits.samples, 1)), processes,
                    qPrintable(sorted[i].second));
}

struct Backlog {
    QString database;
    int presses = 0;
    double seconds = 0;
    qint64 transactions = 0;
    Waits waits;
    QStringList said;
    bool complete = false;
};

Backlog run_backlog(PgServer& server, const Options& options) {
    Backlog backlog;
    backlog.database = fresh_record(server);
    std::vector<std::unique_ptr<QTemporaryDir>> homes;
    for (int m = 0; m < options.machines; ++m)
        homes.push_back(std::make_unique<QTemporaryDir>());
    // The machines play with no server named: everything waits in their files.
    {
        std::vector<std::thread> players;
        for (int m = 0; m < options.machines; ++m) {
            players.emplace_back([&, m] {
                SqlitePracticeLog log(homes[static_cast<std::size_t>(m)]->path(),
                                      QString::fromLatin1(bench_version));
                log.start_session(bench_session());
                for (int k = 0; k < options.backlog; ++k)
                    log.record_judgment(numbered_judgment(1 + k / presses_per_level, k));
                log.end_session();
                log.close();
            });
        }
        for (std::thread& player : players)
            player.join();
    }

    Pg admin(server.line(backlog.database));
    const qint64 before = transaction_ids(admin);
    std::mutex said_mutex;
    std::barrier ready(options.machines + 1);
    std::vector<std::thread> senders;
    for (int m = 0; m < options.machines; ++m) {
        senders.emplace_back([&, m] {
            OutboxSender sender(homes[static_cast<std::size_t>(m)]->path(),
                                server.line(backlog.database, machine_login(m)),
                                [&](const QString& line) {
                                    const std::lock_guard lock(said_mutex);
                                    backlog.said << line;
                                });
            ready.arrive_and_wait();
            sender.send_waiting();
            sender.close();
        });
    }
    WaitSampler sampler(server.line(backlog.database), QStringLiteral("usename LIKE 'machine_%'"));
    ready.arrive_and_wait();
    const auto started = SteadyClock::now();
    for (std::thread& sender : senders)
        sender.join();
    backlog.seconds = ms_between(started, SteadyClock::now()) / ms_per_s;
    backlog.waits = sampler.stop();
    backlog.transactions = transaction_ids(admin) - before - 1;
    backlog.presses =
        static_cast<int>(admin.number(QStringLiteral("SELECT count(*) FROM presses")));
    backlog.complete = backlog.presses == options.machines * options.backlog;
    return backlog;
}

struct Baseline {
    double seconds = 0;
    double batch_ms = 0;
    // The same rows by COPY on one connection per machine at once, in the sender's batches.
    double parallel_seconds = 0;
    Waits parallel_waits;
};

// The backlog's rows, as the server holds them, by COPY into fresh copies of the tables.
Baseline run_baseline(PgServer& server, const QString& source) {
    Pg from(server.line(source));
    const QString press_columns = QStringLiteral(
        "presses (id, session_id, pressed_utc, level,"
        " difficulty, circle_index, circle_x_px, circle_y_px, label, threshold_ms, tolerance_ms,"
        " hold_ms, error_ms, judged_right, pointer, press_dx_px, press_dy_px, stray_px,"
        " reaction_ms, sequence)");
    const QString session_columns = QStringLiteral(
        "sessions (id, player_id, started_utc, ended_utc,"
        " language, difficulty, game_version, levels_completed, presses, stray_presses, uuid,"
        " recorded_by)");
    const QByteArray sessions =
        from.copy_out(QStringLiteral("COPY %1 TO STDOUT").arg(session_columns));
    const QByteArray presses =
        from.copy_out(QStringLiteral("COPY %1 TO STDOUT").arg(press_columns));

    Baseline baseline;
    {
        const QString database = fresh_record(server);
        Pg to(server.line(database));
        to.copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(session_columns), sessions);
        const auto started = SteadyClock::now();
        to.copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(press_columns), presses);
        baseline.seconds = ms_between(started, SteadyClock::now()) / ms_per_s;
    }
    {
        const QString database = fresh_record(server);
        Pg to(server.line(database));
        to.copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(session_columns), sessions);
        const QList<QByteArray> lines = presses.split('\n');
        std::vector<double> times;
        for (int copy = 0; copy < batch_copies; ++copy) {
            const qsizetype first = qsizetype(copy) * batch_rows;
            if (first + batch_rows > lines.size() - 1)
                break;
            QByteArray batch;
            for (qsizetype line = first; line < first + batch_rows; ++line)
                batch += lines[line] + '\n';
            const auto started = SteadyClock::now();
            to.copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(press_columns), batch);
            times.push_back(ms_between(started, SteadyClock::now()));
        }
        baseline.batch_ms = quantile(times, median_quantile);
    }
    {
        const QString database = fresh_record(server);
        Pg(server.line(database))
            .copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(session_columns), sessions);
        // Each session's rows, by its id (the second column), in batches of the sender's size.
        std::map<QByteArray, std::vector<QByteArray>> by_session;
        for (const QByteArray& line : presses.split('\n')) {
            if (line.isEmpty())
                continue;
            const qsizetype from_tab = line.indexOf('\t') + 1;
            const QByteArray session = line.mid(from_tab, line.indexOf('\t', from_tab) - from_tab);
            std::vector<QByteArray>& batches = by_session[session];
            if (batches.empty() || batches.back().count('\n') == batch_rows)
                batches.emplace_back();
            batches.back() += line + '\n';
        }
        const QString line = server.line(database) + QStringLiteral(" application_name=bench_copy");
        std::barrier ready(static_cast<std::ptrdiff_t>(by_session.size()) + 1);
        std::vector<std::thread> copiers;
        for (const auto& [session, batches] : by_session) {
            copiers.emplace_back([&, &batches = batches] {
                Pg to(line);
                ready.arrive_and_wait();
                for (const QByteArray& batch : batches)
                    to.copy_in(QStringLiteral("COPY %1 FROM STDIN").arg(press_columns), batch);
            });
        }
        WaitSampler sampler(server.line(database),
                            QStringLiteral("application_name = 'bench_copy'"));
        ready.arrive_and_wait();
        const auto started = SteadyClock::now();
        for (std::thread& copier : copiers)
            copier.join();
        baseline.parallel_seconds = ms_between(started, SteadyClock::now()) / ms_per_s;
        baseline.parallel_waits = sampler.stop();
    }
    return baseline;
}

QString cpu_name() {
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("model name"))
            return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    }
    return QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const Options options = read_options(QCoreApplication::arguments());
    PgServer server;
    if (!server.ok())
        qFatal("bench_server: %s", qPrintable(server.error()));
    // The roles come with the first record; each machine logs in as itself.
    fresh_record(server);
    for (int m = 0; m < options.machines; ++m) {
        if (!server.make_login(machine_login(m), QLatin1String(machine_password),
                               {QLatin1String(game_role)}))
            qFatal("bench_server: %s", qPrintable(server.last_sql_error()));
    }
    const QString passwords =
        server.password_file(QStringLiteral("*"), QLatin1String(machine_password));
    qputenv("PGPASSFILE", passwords.toLocal8Bit());

    std::printf("bench_server: %d machines, %s, %u threads\n", options.machines,
                qPrintable(cpu_name()), std::thread::hardware_concurrency());
    const Paced paced = run_paced(server, options);
    const Backlog backlog = run_backlog(server, options);
    const Baseline baseline = run_baseline(server, backlog.database);

    const double offered = options.rate_per_s * options.machines;
    const double paced_rate = paced.seconds > 0 ? paced.presses / paced.seconds : 0;
    const double taken = backlog.presses / backlog.seconds;
    const double copied = backlog.presses / baseline.seconds;
    std::printf("\npaced: %d machines x %.1f presses/s for %d s (%.0f presses/s offered)\n",
                options.machines, options.rate_per_s, options.seconds, offered);
    std::printf("  %d presses arrived, %.0f presses/s taken, in %lld transactions (%.1f presses"
                " each)\n",
                paced.presses, paced_rate, static_cast<long long>(paced.transactions),
                paced.transactions > 0 ? paced.presses / static_cast<double>(paced.transactions)
                                       : 0.0);
    std::printf("  report to server: median %.0f ms, 99th percentile %.0f ms (%.0f ms after the"
                " first second)\n",
                paced.median_ms, paced.tail_ms, paced.steady_tail_ms);
    std::printf("backlog: %d machines x %d waiting presses sent at once\n", options.machines,
                options.backlog);
    const double batches =
        options.machines * std::ceil(static_cast<double>(options.backlog) / batch_rows);
    std::printf("  %d presses in %.2f s: %.0f presses/s; %lld transactions written (%.2f per"
                " batch of %d)\n",
                backlog.presses, backlog.seconds, taken,
                static_cast<long long>(backlog.transactions),
                static_cast<double>(backlog.transactions) / batches, batch_rows);
    std::printf("  the machines' server processes while they sent, on average:\n");
    print_waits(backlog.waits, options.machines);
    std::printf("baseline: one COPY of the same %d rows in %.2f s: %.0f presses/s; a COPY of %d"
                " rows, committed: %.1f ms\n",
                backlog.presses, baseline.seconds, copied, batch_rows, baseline.batch_ms);
    const double parallel_copied = backlog.presses / baseline.parallel_seconds;
    std::printf("  and by %d COPYs at once, one per machine in batches of %d: %.2f s, %.0f"
                " presses/s; their server processes on average:\n",
                options.machines, batch_rows, baseline.parallel_seconds, parallel_copied);
    print_waits(baseline.parallel_waits, options.machines);
    std::printf("\n| figure | game's sender | plain COPY | ratio |\n|---|---|---|---|\n");
    std::printf("| presses per second taken (backlog) | %.0f | %.0f | %.2f |\n", taken, copied,
                taken / copied);
    std::printf("| presses per second, %d COPYs at once | %.0f | %.0f | %.2f |\n", options.machines,
                taken, parallel_copied, taken / parallel_copied);
    std::printf("| report to server, median | %.0f ms | %.1f ms | %.0f |\n", paced.median_ms,
                baseline.batch_ms, paced.median_ms / baseline.batch_ms);
    std::printf("| report to server, 99th percentile | %.0f ms | %.1f ms | %.0f |\n", paced.tail_ms,
                baseline.batch_ms, paced.tail_ms / baseline.batch_ms);
    for (const QString& line : backlog.said)
        std::printf("a sender said: %s\n", qPrintable(line));
    const bool whole = paced.complete && backlog.complete && backlog.said.isEmpty();
    if (!whole)
        std::printf("FAULT: %s\n", paced.complete && backlog.complete
                                       ? "a sender met a failure"
                                       : "presses are missing on the server");
    return whole ? 0 : 1;
}
