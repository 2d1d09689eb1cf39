/*
 * Parses the --log command line, opens the event log read-only and has one of three writers print
 * a time range of it. The arguments are checked in full before the store is opened, so a usage
 * error returns 2 without touching the log. After that, a failure to open, read or write returns 1
 * and names the log's path.
 */
#include "log_command.h"

#include "eventlog/event_log.h"
#include "eventlog/log_export.h"
#include "eventlog/log_store.h"
#include "platform/os/paths.h"

namespace {

constexpr const char* kLogUsage =
    "usage: overtravel-export --log [--from T] [--to T] [--events | --strokes] [--csv]\n"
    "  reads the monitor's event log (Corvane/overtravel.db under the data root); T is a local\n"
    "  time as 2026-12-17 or 2026-12-17T06:00[:SS], or UTC with a trailing Z. JSON by default,\n"
    "  with the strokes and the events; --csv writes one table: --events or --strokes\n";

int Usage(std::FILE* err, const std::string& problem) {
    std::fprintf(err, "overtravel-export: %s\n%s", problem.c_str(), kLogUsage);
    return 2;
}

}  // namespace

int RunLogExport(const std::vector<std::string_view>& args, std::FILE* out, std::FILE* err) {
    // Without --from or --to that end stays at the limit of int64_t, so nothing is cut off there.
    // A repeated option overrides the earlier one.
    int64_t from = INT64_MIN, to = INT64_MAX;
    bool csv = false;
    eventlog::JsonParts parts = eventlog::JsonParts::Both;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // RunExport passes the whole list on, so --log itself is still in it.
        if (arg == "--log") continue;
        if (arg == "--from" || arg == "--to") {
            if (i + 1 >= args.size()) return Usage(err, std::string(arg) + " needs a time");
            // The increment consumes the time, so the loop does not take it for an argument of its
            // own.
            const auto t = eventlog::ParseTimeText(args[++i]);
            if (!t) return Usage(err, "not a time: " + std::string(args[i]));
            (arg == "--from" ? from : to) = *t;
        } else if (arg == "--events" || arg == "--strokes") {
            const auto wanted = arg == "--events" ? eventlog::JsonParts::Events
                                                  : eventlog::JsonParts::Strokes;
            // Repeating the same option passes; only --events together with --strokes is refused.
            if (parts != eventlog::JsonParts::Both && parts != wanted)
                return Usage(err, "--events and --strokes go one at a time");
            parts = wanted;
        } else if (arg == "--csv") {
            csv = true;
        } else {
            return Usage(err, "unknown argument " + std::string(arg));
        }
    }
    if (csv && parts == eventlog::JsonParts::Both)
        return Usage(err, "--csv writes one table: add --events or --strokes");
    // Equal times are refused too.
    if (from >= to) return Usage(err, "--from must come before --to");

    const std::string path = os::MapPath(eventlog::kLogFile);
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(path, eventlog::Store::Access::ReadOnly, &error);
    if (!store) {
        std::fprintf(err, "overtravel-export: %s: %s\n", path.c_str(), error.text.c_str());
        return 1;
    }
    std::string problem;
    bool ok = false;
    // JSON can hold both tables. For CSV the check above has ruled out Both, so the last branch
    // can only mean Events.
    if (!csv) ok = eventlog::WriteJson(*store, from, to, parts, out, &problem);
    else if (parts == eventlog::JsonParts::Strokes)
        ok = eventlog::WriteStrokesCsv(*store, from, to, out, &problem);
    else
        ok = eventlog::WriteEventsCsv(*store, from, to, out, &problem);
    // Buffered output may fail only when flushed, so this must come before the exit code is
    // chosen.
    if (ok && std::fflush(out) != 0) {
        ok = false;
        problem = "the output could not be written";
    }
    if (!ok) std::fprintf(err, "overtravel-export: %s: %s\n", path.c_str(), problem.c_str());
    return ok ? 0 : 1;
}
