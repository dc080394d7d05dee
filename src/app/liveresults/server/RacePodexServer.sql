-- Gatelog's stand-in for the database of the live-results service "Race Podex": the tables,
-- sequences, reference lists and procedures the program relies on, written from what the
-- program sends and expects. The service's own database is the service's; this one is for
-- development, tests and a race office that runs its own server.
--
-- Two schema versions: version 1 keeps the event id in race_info_race and
-- race_info_racerraceinfo, version 2 does not. Lines whose comment at their end names v1
-- belong to version 1 only; the version number is put in where the text asks for it.

-- Reference lists (read only for the program).
CREATE TABLE race_info_state (
  name varchar(50) NOT NULL,
  abbr char(3) PRIMARY KEY
);
CREATE TABLE race_info_gender (name varchar(1) PRIMARY KEY);
CREATE TABLE race_info_racetype (name varchar(50) PRIMARY KEY);
CREATE TABLE race_info_runstatus (name varchar(10) PRIMARY KEY);
-- The age classes and their order; rank 0 is the unranked class "NC" (no class), whose race
-- every racer of a scored race and of an unknown class shares.
CREATE TABLE race_info_ageclass (
  name varchar(5) PRIMARY KEY,
  rank integer NOT NULL
);

INSERT INTO race_info_state (name, abbr) VALUES
  ('Alaska', 'AK'), ('California', 'CA'), ('Colorado', 'CO'), ('Idaho', 'ID'), ('Maine', 'ME'),
  ('Massachusetts', 'MA'), ('Michigan', 'MI'), ('Minnesota', 'MN'), ('Montana', 'MT'),
  ('Nevada', 'NV'), ('New Hampshire', 'NH'), ('New Mexico', 'NM'), ('New York', 'NY'),
  ('Oregon', 'OR'), ('Pennsylvania', 'PA'), ('Utah', 'UT'), ('Vermont', 'VT'),
  ('Washington', 'WA'), ('Wisconsin', 'WI'), ('Wyoming', 'WY'),
  ('Austria', 'AUT'), ('Canada', 'CAN'), ('France', 'FRA'), ('Germany', 'GER'), ('Italy', 'ITA'),
  ('Norway', 'NOR'), ('Sweden', 'SWE'), ('Switzerland', 'SUI'), ('United States', 'USA');
INSERT INTO race_info_gender (name) VALUES ('F'), ('M'), ('B');
INSERT INTO race_info_racetype (name) VALUES
  ('Downhill'), ('Giant Slalom'), ('Slalom'), ('Super-G'), ('Alpine Combined'), ('Kinder Kombi'),
  ('Cross Country'), ('Jump');
INSERT INTO race_info_runstatus (name) VALUES
  ('WAITING'), ('DNS'), ('ON_COURSE'), ('DNF'), ('DSQ'), ('FINISHED'), ('DNQ'), ('NPS');
INSERT INTO race_info_ageclass (name, rank) VALUES
  ('NC', 0), ('U8', 1), ('U10', 2), ('U12', 3), ('U14', 4), ('U16', 5), ('U19', 6), ('U21', 7),
  ('SR', 8), ('MAS', 9);

-- An event and everything under it; deleting the event deletes the rest.
CREATE TABLE race_info_event (
  id serial PRIMARY KEY,
  name varchar(50) NOT NULL,
  division varchar(50) NOT NULL,
  state_id text NOT NULL,
  ski_area varchar(50) NOT NULL,
  date_start timestamp,
  date_end timestamp,
  show_forerunners boolean NOT NULL DEFAULT false
);

CREATE TABLE race_info_racegroup (
  id serial PRIMARY KEY,
  event_id integer NOT NULL REFERENCES race_info_event (id) ON DELETE CASCADE,
  type_id varchar(50) NOT NULL REFERENCES race_info_racetype (name),
  course varchar(50) NOT NULL,
  number_of_runs integer NOT NULL,
  first_run_time timestamp NOT NULL,
  second_run_time timestamp NOT NULL,
  current_run integer NOT NULL
);

CREATE TABLE race_info_race (
  id serial PRIMARY KEY,
  race_group_id integer NOT NULL REFERENCES race_info_racegroup (id) ON DELETE CASCADE,
  event_id integer NOT NULL REFERENCES race_info_event (id) ON DELETE CASCADE,  -- v1
  rank integer NOT NULL
);

CREATE TABLE race_info_racer (
  id serial PRIMARY KEY,
  event_id integer NOT NULL REFERENCES race_info_event (id) ON DELETE CASCADE,
  name varchar(50) NOT NULL,
  age_class_id varchar(5) NOT NULL REFERENCES race_info_ageclass (name),
  gender_id varchar(1) NOT NULL REFERENCES race_info_gender (name),
  team varchar(50) NOT NULL
);

-- One row per racer and run. A run without a time has no run_time.
CREATE TABLE race_info_racerraceinfo (
  id serial PRIMARY KEY,
  race_id integer NOT NULL REFERENCES race_info_race (id) ON DELETE CASCADE,
  racer_id integer NOT NULL REFERENCES race_info_racer (id) ON DELETE CASCADE,
  event_id integer NOT NULL REFERENCES race_info_event (id) ON DELETE CASCADE,  -- v1
  run_number integer NOT NULL,
  start_order integer NOT NULL,
  bib integer NOT NULL,
  run_time time,
  run_status_id varchar(10) NOT NULL REFERENCES race_info_runstatus (name),
  is_forerunner boolean NOT NULL,
  UNIQUE (race_id, racer_id, run_number)
);

-- Bulk changes of a full update, applied by "UpdateRacerData"; record_type 0 delete,
-- 1 insert, 2 update. Rows live for one transaction: the tables are not logged.
CREATE UNLOGGED TABLE update_racers (
  id serial PRIMARY KEY,
  event_id integer NOT NULL,
  racer_id integer NOT NULL,
  record_type integer NOT NULL CHECK (record_type BETWEEN 0 AND 2),
  name varchar(50),
  age_class_id varchar(5),
  gender_id varchar(1),
  team varchar(50)
);

CREATE UNLOGGED TABLE update_racerraceinfo (
  id serial PRIMARY KEY,
  event_id integer NOT NULL,
  race_id integer NOT NULL,
  racer_id integer NOT NULL,
  run_number integer NOT NULL,
  start_order integer,
  bib integer,
  is_forerunner boolean,
  run_time time,
  run_status_id varchar(10),
  record_type integer NOT NULL CHECK (record_type BETWEEN 0 AND 2),
  old_race_id integer
);

-- "V" or "V M": the schema version and, optionally, the lowest program version served.
CREATE FUNCTION "RacePodexVersion"() RETURNS text LANGUAGE sql STABLE AS $$ SELECT '{{VERSION}}'::text $$;

-- Prepares an event for a full update: bulk changes left over from an update that never
-- finished are dropped.
CREATE FUNCTION "CleanUpEvent"(p_event integer) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM update_racers WHERE event_id = p_event;
  DELETE FROM update_racerraceinfo WHERE event_id = p_event;
END
$$;

-- Applies the bulk changes of one event, then removes them. A moved run row is found under
-- its former race (old_race_id). The bulk tables were just filled and have no statistics: the
-- joins are hashed, never nested loops over them, and a kind of change that is absent costs
-- nothing.
CREATE FUNCTION "UpdateRacerData"(p_event integer) RETURNS void LANGUAGE plpgsql
SET enable_nestloop = off AS $$
DECLARE
  kinds integer[];
  run_kinds integer[];
BEGIN
  SELECT array_agg(DISTINCT record_type) INTO kinds FROM update_racers WHERE event_id = p_event;
  SELECT array_agg(DISTINCT record_type) INTO run_kinds FROM update_racerraceinfo WHERE event_id = p_event;
  kinds := COALESCE(kinds, '{}');
  run_kinds := COALESCE(run_kinds, '{}');

  IF 1 = ANY (kinds) THEN
    INSERT INTO race_info_racer (id, event_id, name, age_class_id, gender_id, team)
      SELECT u.racer_id, p_event, u.name, u.age_class_id, u.gender_id, u.team
        FROM update_racers u
       WHERE u.event_id = p_event AND u.record_type = 1;
  END IF;
  IF 2 = ANY (kinds) THEN
    UPDATE race_info_racer r
       SET name = u.name, age_class_id = u.age_class_id, gender_id = u.gender_id, team = u.team
      FROM update_racers u
     WHERE u.event_id = p_event AND u.record_type = 2 AND r.id = u.racer_id AND r.event_id = p_event;
  END IF;

  IF 0 = ANY (run_kinds) THEN
    DELETE FROM race_info_racerraceinfo i
     USING update_racerraceinfo u, race_info_racer r
     WHERE u.event_id = p_event AND u.record_type = 0
       AND i.race_id = u.race_id AND i.racer_id = u.racer_id AND i.run_number = u.run_number
       AND r.id = i.racer_id AND r.event_id = p_event;
  END IF;
  IF 2 = ANY (run_kinds) THEN
    UPDATE race_info_racerraceinfo i
       SET race_id = u.race_id, start_order = u.start_order, bib = u.bib, run_time = u.run_time,
           run_status_id = u.run_status_id, is_forerunner = u.is_forerunner
      FROM update_racerraceinfo u, race_info_racer r
     WHERE u.event_id = p_event AND u.record_type = 2
       AND i.race_id = COALESCE(u.old_race_id, u.race_id) AND i.racer_id = u.racer_id
       AND i.run_number = u.run_number
       AND r.id = i.racer_id AND r.event_id = p_event;
  END IF;
  IF 1 = ANY (run_kinds) THEN
    INSERT INTO race_info_racerraceinfo (race_id, racer_id, run_number, start_order, bib, run_time,
                                         run_status_id, is_forerunner
                                         , event_id  -- v1
                                         )
      SELECT u.race_id, u.racer_id, u.run_number, u.start_order, u.bib, u.run_time,
             u.run_status_id, COALESCE(u.is_forerunner, false)
             , p_event  -- v1
        FROM update_racerraceinfo u
        JOIN race_info_racer r ON r.id = u.racer_id AND r.event_id = p_event
       WHERE u.event_id = p_event AND u.record_type = 1;
  END IF;

  IF 0 = ANY (kinds) THEN
    DELETE FROM race_info_racer r
     USING update_racers u
     WHERE u.event_id = p_event AND u.record_type = 0 AND r.id = u.racer_id AND r.event_id = p_event;
  END IF;

  DELETE FROM update_racers WHERE event_id = p_event;
  DELETE FROM update_racerraceinfo WHERE event_id = p_event;
END
$$;
