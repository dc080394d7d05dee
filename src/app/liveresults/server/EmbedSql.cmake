# Writes the SQL file IN as a C++ raw string constant into OUT.
file(READ "${IN}" sql)
file(WRITE "${OUT}" "// Generated from RacePodexServer.sql.\ninline constexpr char kRacePodexServerSql[] = R\"gl_sql(${sql})gl_sql\";\n")
