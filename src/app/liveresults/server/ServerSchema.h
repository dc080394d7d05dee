#pragma once
// The stand-in live-results database (RacePodexServer.sql): its text for a schema version and
// its installation on a server.

#include <QString>

class TPgConnection;

// Version 1 keeps event_id in race_info_race and race_info_racerraceinfo, version 2 does not.
QString RacePodexServerSql(int version);
// Creates the tables, reference lists and procedures in the connection's database (which
// must not hold them yet), in one transaction.
void InstallRacePodexServer(TPgConnection& db, int version);
