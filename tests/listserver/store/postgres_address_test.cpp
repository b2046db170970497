// Which --db values name a PostgreSQL database, and how the log shows them.

#include "listserver/store/postgres_store.h"

#include <gtest/gtest.h>

using namespace reef::listserver;

namespace {

TEST(PostgresAddress, OnlyAConnectionUriNamesAPostgresDatabase) {
    const std::pair<const char*, bool> cases[] = {
        {"postgresql:///reef_lists", true}, {"postgres://reef@db.example.org/reef_lists", true},
        {"reef-lists.sqlite", false},       {"/var/lib/reef-listserver/reef-lists.sqlite", false},
        {"postgresql.sqlite", false},       {"./postgresql://x", false},
    };
    for (const auto& [db, postgres] : cases)
        EXPECT_EQ(isPostgresAddress(db), postgres) << db;
}

TEST(PostgresAddress, TheLogShowsDatabaseHostAndPortButNoPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql:///reef_lists", "PostgreSQL database reef_lists on the default socket"},
        {"postgresql://reef:geheim-123@db.example.org:5433/lists",
         "PostgreSQL database lists on db.example.org port 5433"},
        {"postgresql:///lists?host=/run/postgresql&password=geheim-123",
         "PostgreSQL database lists on /run/postgresql"},
        {"postgresql://[::1", "PostgreSQL (address not readable)"},
    };
    for (const auto& [address, shown] : cases)
        EXPECT_EQ(describePostgresAddress(address), shown) << address;
}

} // namespace
