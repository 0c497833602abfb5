// The payout of an approved payslip of 20,000 lines x 30 items ($HR_BENCH_PAYOUT_STAFF lines when set),
// beside two earlier months' payslips already taxed (as many lines and items, with their tax rows):
// income-tax settlement over the untaxed lines of an earlier payslip and of bonus forms (its computation,
// which reads of each line's items only their sum, and its save), then the confirmation with its
// personnel-cost postings (5 cost items, a tenth of the staff split 60/40). The issue screen's own load of
// the payslip, which it shows before any payout, is not part of it. Beside it, in the same run, the
// engine's fastest load of the same tax and cost rows (COPY through libpq on PostgreSQL, a prepared insert
// through the SQLite C API on SQLite), one set UPDATE stamping the same item rows, one stamping the same
// bonus rows, and the lines' new amounts and their tax items' loaded the same way and joined by one UPDATE
// each, in one transaction: on PostgreSQL what psql does with \copy of the files and those UPDATEs.
// x_load = payout / that baseline (target: within 2x on both engines); tax_s, save_s and confirm_s split
// the payout's time. Both sides run on the same table state: before each, the dead rows of the last run
// and of the reset vacuumed away with fresh statistics and a checkpoint taken (PostgreSQL; SQLite keeps no
// dead rows), the order of the sides alternating, the best of $HR_BENCH_PAYOUT_ROUNDS rounds (5) kept for
// each; *_worst_s are the slowest. "statements" are the payout's, and projected_s its time with 0.5 ms
// added per round trip to the server ("round_trips"), as an office network costs (load_projected_s the
// same for the baseline: BEGIN, three loads of two each, five statements, COMMIT). x_work adds to that
// baseline the engine's own read of the statements the payout read, on PostgreSQL with the same memory
// for sums and sorts the payout gives its own.
// The save reads the untaxed income again only when something was written to the database since the
// computation began (Database::unchangedSince; on PostgreSQL, a transaction ended before the save's last
// statement): then the stamp sums what it stamps (on SQLite through a call per row it writes,
// Database::execCalling). checked_payout_s and x_load_checked are
// the payout with such a write between the computation and the save (one row of another month, not
// timed), best of the rounds. On
// PostgreSQL the computation's read, the save and the confirmation's read of the cost rows run with memory
// for their sums and sorts (Database::allowLargeJoins, for their own transaction): with the server's 4 MB
// they wrote to disk and read back 20 MB (the items summed per line), 14 + 3.5 MB (the rows the stamp
// returns and their sums per employee) and 9 MB (the cost rows sorted).
// Measured on a shared 8-core machine (others benchmarking), 20,000 lines, runs of 3 rounds. PostgreSQL 15
// (scripts/bench-pg.sh), each final run alone on the machine's benchmark lock: payout 4.73 and 4.64 s
// against 2.40 and 2.69 s, x_load 1.97 and 1.73, x_work 1.33 and 1.20 (load 5.3-7.0 and 4.9-5.8), 42
// statements, 75 round trips (the three statements that give the memory); two runs before those 1.78 and
// 1.94, and at load 7-11 alternating with the version before: these 1.61, 1.51, 1.93 against its 2.00,
// 2.23, 2.30 (2.18 at load 4-6). SQLite, its statements unchanged (39): payout 3.41 and 3.51 s against
// 1.98 and 2.10 s, x_load 1.73 and 1.67, x_work 1.19 and 1.20 (load 4.9-6.0); two runs before those 1.31
// and 2.23 (the baseline's best 2.67 and 1.91 s: its spread decides the ratio).
// Where the time goes on PostgreSQL (the server's statement log): the stamp with its check, 1.8-4.2 s
// against 1.2-2.0 s for the baseline's two UPDATEs of the same rows (both write 440,000 row versions, all
// HOT in the room the fillfactor keeps, and after the checkpoint every page of the table once more into
// the WAL, 145 MB: most of either side's time and of its spread; the returned rows summed per employee add
// 0.3-0.6 s); the computation's read, 0.9-1.6 s (a cursor's, planned without parallel workers); the
// confirmation's read of the cost rows, 0.4-0.5 s (the first read after the stamp, it prunes every stamped
// page); the insert of 110,000 cost rows, 0.8-1.5 s as the baseline's. On SQLite the computation's read
// (0.6-0.85 s, the items summed per line through the index), the confirmation's read of the cost rows
// (about 0.6 s of its 1.0-1.3 s) and the save's pass over the item rows with its commit.
// The computation then read each summed line once, with its payslip's month and state, and summed the
// untaxed lines per employee and month itself, where the statement had read the sums twice (a WITH
// PostgreSQL could not share among workers): on PostgreSQL in one exchange and in parallel, the tax item's
// mark worked out at each use rather than fenced (the fence kept the workers out); the server's 0.9 s
// became 0.58-0.73 s (tax_s 0.71-0.95 s, 0.9-1.3 s before). The confirmation takes its cost rows in one
// exchange on PostgreSQL (in parallel; 0.2-0.34 s on the server) and on SQLite seeks each line's cost items
// by their key (0.19-0.2 s with the client's sort, 0.25-0.32 s before); the stamp's scratch table is keyed
// by its line, so that SQLite finds a line's row by its key (the stamp 0.75-1.0 s, 1.1-1.2 s before).
// Checked and left: the stamp as two statements on SQLite (0.1 s less, at par under load; a page written
// twice), on PostgreSQL (0.1-0.2 s less in psql); the item rows summed without the CASE columns' cost,
// client-side (a read of every item row), or the sums grouped by line and mark (slower on both engines);
// the texts of a bulk insert bound in UTF-8 on SQLite (the cost rows' insert at par). At 20,000 staff,
// three pairs of runs of this code through scripts/bench-pg.sh, each benchmark alone among this
// machine's measurements with others building beside it: PostgreSQL x_load 1.79 and 1.98 (load average
// 8.9-13.9), 2.18 and 1.95 (6.6-10.9), 2.00 and 1.96 (6.9-7.3); SQLite 2.01 and 1.86 (8.9-15.2), 1.98 and
// 1.98 (8.5-10.9), 2.13 and 2.12 (6.6-7.7): still at 2x, the baseline's best 1.7-1.8 s on SQLite and
// 2.1-2.2 s on PostgreSQL against the payout's 3.3-3.8 s and 4.0-4.6 s. Beyond the baseline's writes the
// payout reads what the baseline has no part of (the computation 0.7-0.9 s on either engine at the
// engine's own speed, x_work 1.35-1.50) and checks its stamp against it (PostgreSQL 2.0-2.1 s for the
// stamp with its returned sums against 1.6 s for the baseline's two UPDATEs).
// With the two taxed months and the index of the untaxed item rows (which the reads and the stamp now go
// by, on SQLite and on PostgreSQL, so that the months already taxed cost nothing), at 20,000 staff, two runs
// each at load 4.2-5.9: SQLite x_load 1.71 and 1.86 (payout 3.8 and 4.4 s against 2.2 and 2.4 s), x_work
// 1.18 and 1.33; PostgreSQL 1.72 and 1.51 (9.4 and 8.6 s against 5.5 and 5.7 s), x_work 1.29 and 1.14.
// The index names the tax date, so PostgreSQL no longer updates a stamped row within its page without new
// index entries (the room the fillfactor keeps): both the stamp and the baseline's UPDATE of the same
// rows now write every index of the item rows, save_s 5.6-6.1 s (2.0-2.1 s before). That cost follows the
// rows stamped, where the scan it replaces followed the stored months.
// That index is gone: the reads find the untaxed rows through the approved payslips up to the month that may
// still hold some (read first and bound as values; a settlement marks 计税完毕 on a submitted payslip with
// none left), SQLite seeking their lines' ids along the item key, PostgreSQL reading their rows by the
// payslip index; the baseline stamps the same rows through the payslip index, as the table has no index of
// the tax date. $HR_BENCH_PAYOUT_TAXED_MONTHS sets the months already taxed (2), $HR_BENCH_PAYOUT_EXPLAIN
// prints the plans. At 12 taxed months and 2,000 staff every read of lines and items is an index read on
// both engines (the confirmation's read of the payslip's lines is ordered by an expression, else SQLite read
// every month's lines in key order); left: PostgreSQL's UPDATE of the lines' new amounts hashes the whole
// line table. Measured at 2,000 staff only, one run of 3 rounds each, load average 30-41 (others building):
// SQLite x_load 1.46, 2.44 and 3.12 with 1, 6 and 12 taxed months (payout 1.2, 2.4, 2.3 s against 0.7-1.0 s;
// 2.93 and 1.59 in two other runs at 12); PostgreSQL 4.49, 2.52 and 3.06 (payout 1.2-1.4 s against
// 0.3-0.5 s; 2.60 and 3.58 at 12). Not measured at 20,000 staff, where the target is.
// Then on PostgreSQL, from the server's log with the plans (auto_explain): the computation's read of the
// two payslips' 620,000 item rows 1.4-3.9 s, most of it reading their pages cold (180-230 MB, after the
// VACUUM and CHECKPOINT each side starts from) and the sums; the save's list of lines to stamp 0.76 s (a
// probe of every line's items for an untaxed row, and the lines of every month found by their staff
// numbers); the stamp with its returned sums 1.9-3.1 s against the baseline's two UPDATEs 2.0-2.6 s; the
// confirmation's read of the cost rows 0.7-1.9 s (the first read after the stamp: it prunes every page
// stamped and writes out the buffers the stamp dirtied) and its COPY 0.9-1.0 s, as the baseline's. Now the
// tax item's mark is worked out once per item row on PostgreSQL too (the join to the one tax item SQLite
// had: in the select list PostgreSQL worked it out again at each of its six uses), the lines to stamp are
// those of the payslips read again inside the save (0.22 s), and the lines' new amounts are joined within
// the payslip. At 20,000 staff, on two cores of its own (taskset), the machine otherwise loaded (load
// average 12-17): PostgreSQL x_load 2.47 with 12 taxed months run alone (payout 8.9 s against 3.6 s),
// 2.86 and 3.01 with 1 and 6 beside SQLite runs on the same cores; SQLite alone 2.13, 2.05 and 2.11 with
// 1, 6 and 12 (payout 4.15-4.24 s against 1.97-2.07 s; 45 minutes earlier, before these changes, 1.56,
// 1.83 and 1.52: payout 4.06-4.41 s against 2.22-2.82 s, the baseline's spread deciding). Not within 2x
// on PostgreSQL: beyond the baseline's writes the payout reads every item row of the payslips twice (the
// computation, the confirmation), each a cold read of pages the baseline never reads (x_work 1.40-1.57).
// The stamp on PostgreSQL then reached the lines' item rows through their ids (= ANY of the scratch table's
// ids, an index condition on the item key): joined to the scratch table alone the planner read every stored
// month (a hash join over a sequential scan with two months; with twelve a merge join along the key, short
// here only because the taxed months' rows were loaded after the measured ones, and with the payslip
// condition added it read the whole key past the last line); and the tax item's mark is worked out once per
// item code among the returned rows. In psql on this benchmark's tables (2 months, each try from the same
// vacuumed state, load 6-8): the stamp as a plain UPDATE 1.2-1.9 s, returning one column 1.5-2.0 s, with
// the sums per employee 2.1-2.4 s (2.4-3.3 s with the mark worked out per row). Runs of 3 rounds at
// 20,000 staff on two cores of their own, the machine loaded by others (load average 8.6-16.7): PostgreSQL x_load 2.27 and 2.42 with 1
// taxed month, 2.50 and 3.07 with 6, 2.55 and 2.52 with 12 (payout 5.5-8.7 s against 2.4-2.8 s); SQLite
// 1.79 and 1.70, 1.93 and 1.79, 1.92 and 1.73 (payout 3.2-4.0 s against 1.7-2.1 s). Where PostgreSQL's
// time goes (statement log, 12 months): the computation's read 1.1-1.2 s, the stamp with its sums 2.0-2.1 s
// against the baseline's UPDATE 1.2-1.3 s, the scratch list of lines 0.4-0.5 s (0.17 s with 2 months: the
// lines of every month are found by their staff numbers), the confirmation's read of the cost rows
// 1.2-1.3 s against 0.7-0.9 s for the same read on the settled table (it prunes the pages the stamp
// wrote), its COPY as the baseline's. The baseline reads nothing and checks nothing: the payout's reads
// and the stamp's check of what it stamps are what keep it over 2x there.
// The months already taxed were then unlike a real database's: their lines had no roster entry, place or
// name and came after the measured payslip. PostgreSQL, seeing 93% of the lines without a roster entry at 12
// months, judged a payslip's taxed staff 1,400 instead of 20,000 and found the save's lines to stamp by
// staff number through every month's lines (0.33-0.44 s); and with full rows kept in that order (the
// payslip number's correlation with the storage 0.57) it turned the baseline's UPDATE into a sequential scan
// of the whole item table (2.3-2.6 s against 1.1-1.3 s). Now the taxed months are copies of the measured payslip
// (its employees, roster entries, places and items), loaded before the earlier untaxed payslip and the
// measured one, which is moved after them, the two tables then rewritten in that order on PostgreSQL: ids
// and storage follow the months, and the list of lines to stamp takes 0.05-0.15 s at any number of months.
// Each run alone on the two cores, 3 rounds, the machine otherwise idle (load average 0.4-1.8 before and
// after): PostgreSQL x_load 2.15, 2.09, 2.06 and 2.04 with 1 taxed month (the payout 4.8-4.9 s against
// 2.3 s), 1.93, 2.56 and 1.95 with 6 (4.6-4.7 s against 2.4 s; 6.5 s against 2.6 s in a run where every statement of the
// payout's rounds ran a third slower than in the baseline's best), 1.79 and 1.82 with 12 (4.8-4.9 s against
// 2.7 s); SQLite 1.81 and 1.77, 1.87 and 1.83, 1.83 and 1.60 (3.2-4.4 s against 1.8-2.4 s). With one month
// PostgreSQL plans the computation's read with two parallel workers, three processes on the server's two
// cores (1.0-1.2 s; 0.75-0.9 s in the serial plan it takes with 6 and 12 months, and in psql on the same
// tables 0.72-1.1 s serial against 1.0-1.3 s with two workers); with one worker per gather, the usual
// setting for two cores, one run gave 1.92. Beside the other engine's run (2 months): PostgreSQL 1.88 and
// 1.86, SQLite 2.04 and 1.97. The baseline's UPDATE of the lines' new amounts is now kept to the payslip's
// lines as the payout's is (it joined every stored month's lines, 0.35 s against 0.29-0.32 s at 12 months);
// after it, one run each in a slower phase of the machine (every statement of both sides a quarter to a half
// slower): PostgreSQL 1.94, 2.31 and 2.03 with 1, 6 and 12 months.
// The computation's read on PostgreSQL then worked the tax item's mark out in a fenced subselect, one
// server process: with one month taxed the planner had split the join form over three processes on the
// server's two cores (in psql 0.97-1.03 s against 0.63-0.66 s serially, 0.52-0.56 s fenced). Its read
// 0.68-0.77 s at any number of months. Alone on the two cores, load 0.6-1.3: PostgreSQL x_load 1.98, 1.93,
// 2.00 and 2.06 with 1 month, 1.97, 1.92, 1.94, 1.95 and 2.64 with 6 (that run's stamp 2.1 s in every round),
// 1.98, 1.85 and 1.87 with 12 (payout 4.1-5.0 s against 2.1-2.5 s); SQLite, unchanged, 1.77 and 1.74,
// 1.81 and 1.76; beside the other engine (2 months) PostgreSQL 1.93 and 1.97,
// SQLite 1.86 and 1.79. Left on PostgreSQL: the stamp's returned sums (0.3-0.5 s over the UPDATE; the
// stamp split into a plain UPDATE and one of the tax items' amounts was no cheaper in all) and the
// confirmation's read, the first after the stamp (0.5-0.85 s against 0.25-0.4 s on the vacuumed table).
// Then SQLite stamps by a plain UPDATE and writes the tax items' amounts by a second one by their key (its
// UPDATE joined to the scratch table staged every row first: 1.01-1.08 s against 0.77-0.83 s in the
// sqlite3 shell), the check leaves the tax item's rows out by the codes the computation read them under
// (one pass over PostgreSQL's returned rows, not two), PostgreSQL builds the lines to stamp by a FULL JOIN
// into a table without a key, and the sums per employee are kept in hash maps. On a 15-core machine, each
// engine on two cores of its own, load 1.1-2.1: PostgreSQL x_load 1.93 and 1.76 with 1 month, 1.86 and 1.76
// with 6, 1.86 and 1.82 with 12; SQLite 1.69 and 1.73, 1.71 and 1.64, 1.84 and 1.97. Run with the
// computation just before it (untimed), the baseline's stamp took 1.43-1.49 s instead of 1.0-1.07 s and its
// COPY of the cost rows 1.0-1.3 s instead of 0.72-0.84 s on PostgreSQL: what the payout's own read costs
// its writes after it.
// The stamp's returned rows then carried only their line's employee and the amount each counts, the tax
// item's rows left out by their codes as each is returned (no filter over the kept rows). 20,000 staff, 2
// months, the machine shared (load average 8-13): PostgreSQL x_load 1.94 before, 1.97 after; 2,000 staff
// (load 9-16) 1.69, 2.06-2.56, 1.48 and 1.45 with 1, 2, 6 and 12 months (payout 0.91-1.22 s against
// 0.44-0.69 s), 1.29 before at load 5. In psql on this benchmark's tables (each try from the same vacuumed
// state, the server process's CPU time read with it, load 8-15): the stamp with its sums 4.0-5.1 s as
// before and 3.6-5.1 s with the rows so narrowed, against the same joined UPDATE returning nothing
// 3.6-4.4 s, the stamp as two statements (the untaxed rows by the payslip index joined to the lines to
// stamp, then the tax items' amounts by their key) 4.0-4.1 s, 3.6-5.6 s with its sums, and the baseline's
// two UPDATEs 2.8-3.9 s: the join to the lines to stamp costs about 0.5 s, the returned rows 0.3-0.6 s, and
// no form that checks what it stamps came nearer. PostgreSQL's UPDATE has no aggregate of its own rows;
// a read of the sums before a plain UPDATE would need the rows locked first, itself a write of every row.
// The confirmation's read is the same statement as its replay (0.54-0.64 s against 0.41-0.67 s on the
// settled table; in psql 0.53-0.55 s against 0.44-0.50 s): the first read after the stamp prunes the
// pages it wrote; without its order PostgreSQL reads it in one process (0.67-0.94 s), and through the
// item key by the lines' ids 0.65 s. The computation's read 1.9-2.2 s against its replay's 1.35-3.1 s.
// The save then trusted the computation on PostgreSQL too while no transaction ended on the server since
// it began (its snapshot the same when the save starts and after its last statement, so that no
// statement of the save waited for another's row either): the stamp a plain UPDATE joined to the lines
// to stamp, no rows returned, no sums, the bonus stamp returning nothing and the month's settlements not
// read again; else the save is undone and made again with the check (x_load_checked). In the server's log
// at 2,000 staff and 2 months the stamp 314 ms against 418-425 ms returning its sums, and the baseline's
// two UPDATEs 323 + 27 ms. What the payout adds to the baseline's writes there: the computation's read
// (180-193 ms), the confirmation's read of the cost rows (90-105 ms; its sort is 10-20 ms of it, through
// the item key by the lines' ids 70-80 ms unsorted against 80 ms, within the spread), the scratch
// tables of the save (about 40 ms) and some 30 small statements (under 1 ms each). The computation's read
// in psql: the pass over the 62,000 item rows and their grouping about 80 ms, each kind of sum 45-75 ms
// more (the counts as FILTERs no cheaper beyond the spread); unfenced 380-400 ms. Each run on two cores of
// its own (the benchmark and its server, taskset -c 11,12), the machine shared (load average 4.8-12.4
// before and after), 3 rounds: 2,000 staff x_load 1.65, 1.69, 1.66 and 1.85 with 1, 2, 6 and 12 months
// taxed (payout 0.89-1.19 s against 0.48-0.70 s; the baseline's best and worst 0.48 and 0.76 s in one
// run), x_load_checked 1.63, 1.16, 1.78 and 1.77; 20,000 staff with 2 months 1.49 (payout 9.6 s against
// 6.4 s), x_load_checked 1.40. A second series (load 7.4-12.2, its 12 months and 20,000 staff beside SQLite
// runs on two other cores): 1.88, 1.84, 1.43 and 1.93 (payout 0.71-0.87 s against 0.40-0.50 s),
// x_load_checked 1.82, 2.11, 1.57 and 2.29; 20,000 staff 1.44 (8.8 s against 6.1 s), x_load_checked 1.41.
// At 2,000 staff the checked save is as often quicker as slower: the stamp's returned sums cost less
// there than the spread of the baseline's best. SQLite (taskset -c 13,14, load 8-12): 2,000 staff 1.93
// and 1.92 with 2 months, 1.71 with 12; 20,000 staff 1.84 with 2. Before, in the same state of the
// machine: PostgreSQL 2,000 staff 2.42, 1.85, 1.66 and 2.21, 20,000 staff 1.84; 43 statements (52 round
// trips at 2,000 staff, 60 at 20,000) against 41 (50, 58): the state read when the save starts and after
// its last statement.
// Then SQLite's computation took its items' sums in the client, each item row handed over by a call
// within the engine's pass (one row returned; the engine's seven sums of each row had cost twice the
// pass), its check went into the stamp's own pass by the same call (the summing read before the stamp
// gone), and its confirmation wrote the cost rows by one INSERT ... SELECT, the subjects of every
// combination of item, employee category and post category and the employees' shares handed over in
// scratch tables (reading the rows out and loading them back cost 2.0-2.3 s at 20,000 staff, the
// engine's own INSERT 1.2 s); PostgreSQL took the tax item's mark of a row whose code the item catalogue
// holds from the catalogue's code, folding only other codes (folding every row's code was 0.5 s of the
// computation's 1.45 s at 20,000 staff in psql). Each engine on two cores of its own (SQLite 13,14,
// PostgreSQL 11,12), the two series at the same time, 3 rounds, load average 1.1-2.2 before and after:
// SQLite 2,000 staff x_load 1.08, 1.18, 1.18 and 0.86 with 1, 2, 6 and 12 months taxed, x_load_checked
// 1.39, 0.97, 1.23 and 1.07; 20,000 staff with 2 months 1.29 and 1.36, x_load_checked 1.14 and 1.34
// (payout 6.1-6.6 s against 4.7-4.8 s). PostgreSQL 2,000 staff 1.39, 1.74, 1.21 and 2.23 (12 months:
// the baseline's best 0.55 s against 0.70-0.77 s in the other runs), x_load_checked 2.10, 1.65, 1.68 and
// 2.54; again with 12 months 1.57 and 1.68; 20,000 staff 1.43 and 1.56, x_load_checked 1.61 and 1.64.
// Where PostgreSQL's time goes at 2,000 staff with 12 months (a trace of each statement's time): the
// computation 0.16-0.27 s, the stamp 0.29-0.36 s (with its returned sums 0.38-0.61 s), the confirmation's
// read and COPY of the cost rows 0.36-0.52 s, against the baseline's 0.55-0.70 s for all its writes.
// Timed within it in six runs: the confirmation's read 0.08-0.14 s, its rows made 0.04 s, the COPY of the
// 11,000 rows 0.12-0.28 s, its commit 0.01 s; the baseline's COPY of the same rows into the same table
// 0.24-0.28 s (0.30 s from its start with the tax rows' 0.03 s), its UPDATEs 0.50 s. So beyond the
// baseline's writes the payout adds its reads: the computation and the confirmation's read, 0.3-0.4 s
// (x_work 1.09-1.57), which at this size is half the baseline's time.
// Then PostgreSQL's computation bound the catalogue's codes as two lists the server had marked (one more
// small read) in place of the two subselects (in psql, ten alternations in one session, its read 105-186 ms
// against 120-222 ms), and the rounds went from three to five. Each run alone on cores 11,12, load average
// 0.3-1.2 before and after: 2,000 staff x_load 1.54, 2.23, 1.45 and 1.48 with 1, 2, 6 and 12 months taxed
// (x_load_checked 1.56, 2.19, 1.58 and 1.64; the baseline's best 0.57-0.74 s, the payout's 0.88-1.27 s),
// again with 2 months 1.72 (checked 2.01; the baseline 0.46 s against the payout's 0.79 s); 20,000 staff
// with 2 months 1.64 and 1.60 (payout 11.5 and 9.1 s against 7.0 and 5.7 s), x_load_checked 1.63 and 1.81,
// x_work 1.23 and 1.16. The server's log of a run at 2,000 staff with 2 months: the same statement from one
// round to the next, the cost rows' COPY 145-307 ms, the stamp 220-452 ms, the computation 113-214 ms, the
// confirmation's read 56-130 ms; in one round the payout's writes 0.63 s against the baseline's 0.75 s, and
// its reads 0.28 s beside them. The engine's own INSERT ... SELECT of the cost rows, with their joins, took
// 284-486 ms in psql against 300-390 ms for their read and COPY.
// The same code on a 15-core machine with nothing else on it, each run with its server on two cores of its
// own: 2,000 staff alone on them (load average 0.2-1.1) x_load 1.93, 1.46, 1.67 and 1.62 with 1, 2, 6 and
// 12 months taxed (checked 1.89, 1.55, 1.82 and 1.63), again beside the 20,000-staff runs (load 0.6-3.5)
// 1.57, 1.71, 1.69 and 1.46 (checked 1.72, 1.88, 1.84 and 1.45; the baseline's best 0.58-0.78 s, the
// payout's 1.06-1.27 s); 20,000 staff, two runs at a time: 1.77, 1.56, 1.53 and 1.58 (checked 1.95, 1.48,
// 1.60 and 1.71; the payout 12.3-13.7 s against 7.3-8.7 s, x_work 1.15-1.29). In the server's log of a
// run at 2,000 staff with 12 months the payout's rounds took either 1.09-1.11 s or 1.35-1.51 s, every
// statement of the slower ones about a third slower (the stamp 286 against 406 ms, the computation's read
// 175 against 211 ms, the cost rows' COPY 200 against 265 ms), the baseline's 0.65-0.87 s: the best of
// five rounds decides the ratio as much as the code. The client's own work in a profile: 0.12 s a payout
// (the confirmation's rows and their COPY text 0.06 s, the computation's rows 0.03 s, the save 0.02 s).
// Through the item key by the lines' ids, the confirmation's read took 77-97 ms in psql against 92-106 ms.
#include "company_generator.h"
#include "engine_load.h"
#include "payroll_generator.h"

#include "payout/Payout.h"
#include "payroll/TaxSettings.h"
#include "platform/screens/MainConnection.h"
#include "platform/Database.h"
#include "platform/StatementTrace.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

const int kStaff = BenchStaff("HR_BENCH_PAYOUT_STAFF", 20000);
// The months already taxed before the measured ones.
const int kTaxedMonths = BenchStaff("HR_BENCH_PAYOUT_TAXED_MONTHS", 2);

const char* const kMeasuredSlips = "工资单编号 IN (?, 'GZ20240401')";

// Copies a payslip's lines and item rows under another number with new line ids (after every id handed out
// so far), taxed on the date given, else keeping their own tax dates. Copied under its own number with the
// old rows deleted, the payslip moves after every row stored so far (MovePayslipLast).
void CopyPayslip(Database& db, const QString& from, const QString& to, const QVariant& taxed)
{
    const auto range = db.row(QStringLiteral("SELECT MIN(明细ID), MAX(明细ID), COUNT(*) FROM 工资单明细 WHERE 工资单编号 = ?"), {from});
    const qint64 first = IntegerOf(range->value(0)), last = IntegerOf(range->value(1)), count = IntegerOf(range->value(2));
    const std::vector<qint64> ids = db.newIds(QStringLiteral("工资单明细"), QStringLiteral("明细ID"), qsizetype(count));
    if (count == 0 || last - first + 1 != count || ids.back() - ids.front() + 1 != count)
        throw std::runtime_error("the payslip's line ids are not one range");
    const qint64 shift = ids.front() - first;
    const QString date = taxed.isNull() ? QStringLiteral("计税日期") : QStringLiteral("?");
    SqlParams params{shift, to};
    if (!taxed.isNull())
        params << taxed;
    params << from << last;
    db.exec(QStringLiteral("INSERT INTO 工资单明细 (明细ID, 工资单编号, 工资结构, 对应ID, 部门编号, 岗位编号, 员工编号, 姓名, 应发金额, 实发金额, "
                           "入卡金额, 实际入卡金额, 全部入卡, 卡号, 划账金额, 所得税, 计税日期) SELECT 明细ID + ?, ?, 工资结构, 对应ID, 部门编号, "
                           "岗位编号, 员工编号, 姓名, 应发金额, 实发金额, 入卡金额, 实际入卡金额, 全部入卡, 卡号, 划账金额, 所得税, ") +
                date + QStringLiteral(" FROM 工资单明细 WHERE 工资单编号 = ? AND 明细ID <= ?"),
            params);
    db.exec(QStringLiteral("INSERT INTO 工资单项目明细 (明细ID, 工资单编号, 部门编号, 岗位编号, 员工编号, 工资项目编号, 工资项目名称, 基础金额, "
                           "金额, 计税项, 扣项, 显示项, 应发项, 参数项, 公式, 精度, 序, 计税日期) SELECT 明细ID + ?, ?, 部门编号, 岗位编号, 员工编号, "
                           "工资项目编号, 工资项目名称, 基础金额, 金额, 计税项, 扣项, 显示项, 应发项, 参数项, 公式, 精度, 序, ") +
                date + QStringLiteral(" FROM 工资单项目明细 WHERE 工资单编号 = ? AND 明细ID <= ?"),
            params);
}

// The payslip's lines and item rows after every row stored so far, as in a database that has paid its
// months one after another: the months loaded before it in the benchmark are earlier ones.
void MovePayslipLast(Database& db, const QString& slipNo)
{
    const qint64 last = IntegerOf(db.scalar(QStringLiteral("SELECT MAX(明细ID) FROM 工资单明细 WHERE 工资单编号 = ?"), {slipNo}));
    CopyPayslip(db, slipNo, slipNo, QVariant());
    db.exec(QStringLiteral("DELETE FROM 工资单项目明细 WHERE 工资单编号 = ? AND 明细ID <= ?"), {slipNo, last});
    db.exec(QStringLiteral("DELETE FROM 工资单明细 WHERE 工资单编号 = ? AND 明细ID <= ?"), {slipNo, last});
}

// Earlier months' payslips as a settlement leaves them (the months before April 2024): copies of the
// measured payslip (its employees, roster entries, places and items) with every line and item row taxed,
// and the month's tax rows. The payout must not read them: they are there so that its time shows they
// cost nothing.
void LoadTaxedHistory(Database& db, const QString& slipNo)
{
    for (int back = kTaxedMonths; back >= 1; --back) {
        const QDate first = QDate(2024, 4, 1).addMonths(-back);
        const QString ym = first.toString(QStringLiteral("yyyyMM"));
        const QString no = QStringLiteral("GZ") + ym + QStringLiteral("01");
        const QDate end = first.addMonths(1).addDays(-1);
        db.exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 提交审批日期, 审批日期, 审批通过, "
                               "所得税计算日期, 计税完毕) VALUES (?, 'T01', ?, 10, 1, ?, ?, 1, ?, 1)"),
                {no, ym, first.addDays(23), first.addDays(24), end});
        CopyPayslip(db, slipNo, no, db.bindable(end));
        db.exec(QStringLiteral("INSERT INTO 员工个人所得税 (员工编号, 月份, 工资单编号, 收入合计, 金额, 计算日期) "
                               "SELECT 员工编号, ?, ?, ?, ?, ? FROM 工资单明细 WHERE 工资单编号 = ?"),
                {ym, no, 8000, 90, db.bindable(end), slipNo});
    }
}

struct PayoutWorld {
    PayrollStats stats;
    ClerkUser clerk;
};

const PayoutWorld& world()
{
    static const PayoutWorld w = [] {
        auto db = OpenBenchDatabase();
        const CompanyStats company = GenerateCompany(*db, CompanyShape{kStaff, std::max(1, kStaff / 20), 6, 1});
        PayoutWorld out{GeneratePayroll(*db, company, PayrollShape{4, 30, false, true, QStringLiteral("202405")}), {}};
        Transaction t(*db);
        for (const char* table : {"人事费用", "人事费用分摊表", "人事费用分摊明细表", "奖金单详细", "员工个人所得税", "所得税设置"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QString::fromUtf8(table)));
        db->exec(QStringLiteral("UPDATE 工资单 SET 提交审批日期 = ?, 审批日期 = ?, 审批通过 = 1"), {QDate(2024, 5, 24), QDate(2024, 5, 25)});
        // Card amounts within the net pay the settlement leaves.
        db->exec(QStringLiteral("UPDATE 工资单明细 SET 入卡金额 = 10000"));
        db->exec(QStringLiteral("UPDATE 工资项目 SET 人事费用 = 1 WHERE 顺序 <= 5"));
        WriteSystemSetting(*db, kTaxItemSetting, QStringLiteral("0030"));
        WriteSystemSetting(*db, kTaxThresholdSetting, QStringLiteral("5000"));
        for (auto [s, e, r, d] : {std::tuple{0.0, 3000.0, 3.0, 0.0}, {3000.0, 12000.0, 10.0, 210.0},
                                  {12000.0, 25000.0, 20.0, 1410.0}, {25000.0, 35000.0, 25.0, 2660.0}})
            db->exec(QStringLiteral("INSERT INTO 所得税设置 (基数开始值, 基数结束值, 适用税率, 速算扣除数) VALUES (?, ?, ?, ?)"),
                     {s, e, r, d});
        // The months already taxed, then an earlier approved payslip with one untaxed taxable line per
        // employee and a bonus line each, then the measured payslip: ids and storage in the months' order.
        LoadTaxedHistory(*db, out.stats.slipNo);
        db->exec(QStringLiteral("INSERT INTO 工资单 (工资单编号, 工资单类别编号, 年月, 发放日期, 流水号, 提交审批日期, 审批日期, 审批通过) "
                                "VALUES ('GZ20240401', 'T01', '202404', 10, 2, ?, ?, 1)"),
                 {QDate(2024, 4, 24), QDate(2024, 4, 25)});
        // Their rows by the engine's own load, the lines' and splits' ids given.
        struct Line {
            QString staffNo, name, dept, post;
            qint64 assign = 0;  // 对应ID
        };
        std::vector<Line> lines;
        for (const SqlRow& r : db->rows(QStringLiteral("SELECT 员工编号, 姓名, 部门编号, 岗位编号, 对应ID FROM 工资单明细 WHERE 工资单编号 = ? ORDER BY 明细ID"),
                                        {out.stats.slipNo}))
            lines.push_back({r.text(u"员工编号"), r.text(u"姓名"), r.text(u"部门编号"), r.text(u"岗位编号"), r.integer(u"对应ID")});
        const qsizetype splits = qsizetype((lines.size() + 9) / 10);  // every tenth line, the first included
        const std::vector<qint64> lineIds = db->newIds(QStringLiteral("工资单明细"), QStringLiteral("明细ID"), qsizetype(lines.size()));
        const std::vector<qint64> splitIds = db->newIds(QStringLiteral("人事费用分摊表"), QStringLiteral("ID"), splits);
        {
            EngineLoad line(*db, QStringLiteral("工资单明细"),
                            QStringLiteral("明细ID 工资单编号 对应ID 部门编号 岗位编号 员工编号 姓名 实发金额").split(u' '));
            for (size_t n = 0; n < lines.size(); ++n)
                line.integer(lineIds[n]).text(QStringLiteral("GZ20240401")).integer(lines[n].assign).text(lines[n].dept).text(lines[n].post)
                    .text(lines[n].staffNo).text(lines[n].name).integer(500).endRow();
            line.finish();
        }
        {
            EngineLoad item(*db, QStringLiteral("工资单项目明细"),
                            QStringLiteral("明细ID 工资单编号 部门编号 岗位编号 员工编号 工资项目编号 金额 计税项 扣项 显示项 应发项 参数项 序").split(u' '));
            for (size_t n = 0; n < lines.size(); ++n)
                item.integer(lineIds[n]).text(QStringLiteral("GZ20240401")).text(lines[n].dept).text(lines[n].post).text(lines[n].staffNo).text(QStringLiteral("0001")).integer(500)
                    .integer(1).integer(0).integer(1).integer(1).integer(0).integer(0).endRow();
            item.finish();
        }
        MovePayslipLast(*db, out.stats.slipNo);
        {
            EngineLoad bonus(*db, QStringLiteral("奖金单详细"), QStringLiteral("奖金单编号 员工编号 日期 金额 计算所得税 全年分摊").split(u' '));
            for (const Line& l : lines)
                bonus.text(QStringLiteral("B1")).text(l.staffNo).text(LoadDate(QDate(2024, 5, 3))).integer(300).integer(1).integer(0).endRow();
            bonus.finish();
        }
        {
            EngineLoad split(*db, QStringLiteral("人事费用分摊表"), QStringLiteral("ID 员工编号 设置日期").split(u' '));
            for (size_t n = 0; n < lines.size(); n += 10)
                split.integer(splitIds[n / 10]).text(lines[n].staffNo).text(LoadDate(QDate(2024, 1, 1))).endRow();
            split.finish();
        }
        {
            EngineLoad share(*db, QStringLiteral("人事费用分摊明细表"), QStringLiteral("分摊ID 部门编号 岗位编号 分摊系数").split(u' '));
            for (size_t n = 0; n < lines.size(); n += 10)
                for (const int part : {60, 40})
                    share.integer(splitIds[n / 10]).text(lines[n].dept).text(lines[n].post).integer(part).endRow();
            share.finish();
        }
        const auto clerk = db->row(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号 FROM 工资事务处理人设置 WHERE 工资单类型编号 = 'T01'"));
        out.clerk = {clerk->text(u"部门编号"), clerk->text(u"岗位编号"), clerk->text(u"员工编号")};
        t.commit();
        // The rows moved leave no room behind on PostgreSQL: the tables written again in their order.
        if (db->engine() == SqlEngine::PostgreSQL) {
            db->exec(QStringLiteral("VACUUM FULL 工资单明细"));
            db->exec(QStringLiteral("VACUUM FULL 工资单项目明细"));
        }
        db->exec(QStringLiteral("ANALYZE"));
        SetMainConnection(std::move(db));
        return out;
    }();
    return w;
}

// Back to the approved, unsettled state.
void Reset(Database& db, const QString& slipNo)
{
    Transaction t(db);
    const QString measured = QString::fromUtf8(kMeasuredSlips);
    db.exec(QStringLiteral("UPDATE 工资单 SET 所得税计算日期 = NULL, 提交财务日期 = NULL, 计税完毕 = NULL WHERE ") + measured, {slipNo});
    db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = NULL WHERE 计税日期 IS NOT NULL AND ") + measured, {slipNo});
    db.exec(QStringLiteral("UPDATE 奖金单详细 SET 计税日期 = NULL"));
    db.exec(QStringLiteral("DELETE FROM 员工个人所得税 WHERE ") + measured, {slipNo});
    db.exec(QStringLiteral("DELETE FROM 人事费用"));
    t.commit();
}

// Each side starts from the same table state: on PostgreSQL the dead rows of the last run and of the reset
// vacuumed away and their pages written out (a statement's time there ranges several-fold with them);
// SQLite rewrites rows in place and keeps no dead versions.
void Settle(Database& db)
{
    if (db.engine() != SqlEngine::PostgreSQL)
        return;
    db.exec(QStringLiteral("VACUUM (ANALYZE)"));
    db.exec(QStringLiteral("CHECKPOINT"));
}

// With $HR_BENCH_PAYOUT_EXPLAIN set, one settlement and confirmation before the rounds (not timed), each
// statement over the lines and items printed with the engine's plan for it, taken as the statement runs.
void PrintPlans(Database& db, const PayoutWorld& w)
{
    const bool pg = db.engine() == SqlEngine::PostgreSQL;
    bool explaining = false;
    SetStatementTrace([&](const QString& sql, const QVariantList& params) {
        const QString t = sql.trimmed();
        static const QRegularExpression planned(QStringLiteral("^(SELECT|WITH|UPDATE|INSERT|DELETE)\\b"), QRegularExpression::CaseInsensitiveOption);
        if (explaining || !planned.match(t).hasMatch() ||
            !(t.contains(QStringLiteral("工资单项目明细")) || t.contains(QStringLiteral("工资单明细"))))
            return;
        explaining = true;
        std::fprintf(stderr, "\n%s\n", qPrintable(t.simplified()));
        try {
            for (const SqlRow& r : db.rows((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, params))
                std::fprintf(stderr, "  %s\n", qPrintable(r.text(pg ? u"QUERY PLAN" : u"detail")));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "  (no plan: %s)\n", e.what());
        }
        explaining = false;
    });
    Reset(db, w.stats.slipNo);
    Settle(db);
    const PayoutTaxRun run = ComputePayoutTax(db, w.stats.slipNo);
    SavePayoutTax(db, run, w.stats.typeCode, w.clerk, GetServerDate(db));
    ConfirmPayout(db, w.stats.slipNo, w.stats.typeCode, w.clerk, GetServerDate(db));
    SetStatementTrace({});
}

struct ProgramRun {
    double load = 0, tax = 0, save = 0, payout = 0;
    qint64 statements = 0, trips = 0;
    int costs = 0;
    size_t lines = 0;
};

void BM_PayoutSettleAndConfirm(benchmark::State& state)
{
    const PayoutWorld& w = world();
    Database& db = MainConnection();
    const int rounds = BenchStaff("HR_BENCH_PAYOUT_ROUNDS", 5);
    if (qEnvironmentVariableIsSet("HR_BENCH_PAYOUT_EXPLAIN"))
        PrintPlans(db, w);
    for (auto _ : state) {
        std::optional<ProgramRun> best;
        double bestBase = 0, worstPayout = 0, worstBase = 0, bestRead = 0, bestChecked = 0;
        std::vector<RunStatement> reads;
        struct TaxRow {
            QString staff;
            IncomeTax tax;
        };
        std::vector<TaxRow> taxRows;
        struct LineRow {
            qint64 id;
            double net;
            std::optional<double> card, tax;
            QString taxItem;  // the line's tax item as stored, empty when it has none
            double taxItemAmount;
        };
        std::vector<LineRow> lineRows;
        std::vector<SqlRow> costRows;
        // With `checked`, a write elsewhere between the computation and the save (not timed), so that the
        // save checks what it stamps against the computation, as after another workstation's write.
        auto program = [&](bool checked) {
            ProgramRun r;
            // Read once per action, as the screen does, before what is measured.
            const QDateTime now = GetServerDate(db);
            const qint64 statementsBefore = db.statementCount();
            const qint64 tripsBefore = db.roundTripCount();
            QElapsedTimer t;
            t.start();
            std::optional<ReadCapture> capture;
            capture.emplace();
            const PayoutTaxRun run = ComputePayoutTax(db, w.stats.slipNo);
            r.tax = t.nsecsElapsed() / 1e9;
            qint64 untimed = 0;
            if (checked) {
                QElapsedTimer write;
                write.start();
                db.exec(QStringLiteral("UPDATE 工资单 SET 说明 = 说明 WHERE 工资单编号 = 'GZ20240301'"));
                untimed = write.nsecsElapsed();
            }
            SavePayoutTax(db, run, w.stats.typeCode, w.clerk, now);
            r.save = (t.nsecsElapsed() - untimed) / 1e9;
            r.costs = ConfirmPayout(db, w.stats.slipNo, w.stats.typeCode, w.clerk, now);
            r.payout = (t.nsecsElapsed() - untimed) / 1e9;
            reads = capture->reads();
            capture.reset();
            // A read of the save's own scratch table (gone with its transaction) is part of the write.
            std::erase_if(reads, [](const RunStatement& s) { return s.sql.contains(QStringLiteral("计税盖章明细")); });
            r.statements = db.statementCount() - statementsBefore;
            r.trips = db.roundTripCount() - tripsBefore;
            r.lines = run.lines.size();
            if (taxRows.empty())
                for (const PayoutTaxLine& l : run.lines)
                    if (l.carriesTax)
                        taxRows.push_back({l.staffNo, l.tax});
            if (lineRows.empty())
                for (const PayoutTaxLine& l : run.lines)
                    lineRows.push_back({l.detailId, l.net, l.card,
                                        l.staffTaxed ? std::optional<double>(l.carriesTax ? l.tax.tax : 0.0) : std::nullopt,
                                        l.taxItemCode, l.carriesTax ? l.tax.tax : 0.0});
            if (costRows.empty())
                costRows = db.rows(QStringLiteral("SELECT 部门编号, 岗位编号, 员工编号, 项目, 金额, 预算科目 FROM 人事费用"));
            if (checked) {
                bestChecked = bestChecked == 0 ? r.payout : std::min(bestChecked, r.payout);
                return;
            }
            if (!best || r.payout < best->payout)
                best = r;
            worstPayout = std::max(worstPayout, r.payout);
        };
        // The same tax and cost rows by the engine's own load, one UPDATE stamping the same item rows, and
        // the tax items' amounts joined by their keys.
        auto baseline = [&] {
            const LoadClock t;  // the COPY text written before it is sent does not count
            Transaction tx(db);
            {
                EngineLoad tax(db, QStringLiteral("员工个人所得税"),
                               QStringLiteral("员工编号 月份 工资单编号 收入合计 应纳税所得额 税率 速算扣除数 金额 计算日期").split(u' '));
                for (const TaxRow& r : taxRows) {
                    tax.text(r.staff).text(QStringLiteral("202405")).text(w.stats.slipNo).number(r.tax.income);
                    tax.number(r.tax.taxable).number(r.tax.rate).number(r.tax.deduction).number(r.tax.tax);
                    tax.text(QStringLiteral("2024-05-31")).endRow();
                }
                tax.finish();
            }
            {
                EngineLoad cost(db, QStringLiteral("人事费用"),
                                QStringLiteral("部门编号 岗位编号 员工编号 日期 项目 金额 预算 预算部门 预算科目 年月 工资单号").split(u' '));
                for (const SqlRow& r : costRows) {
                    const QString dept = TextOf(r.value(0));
                    cost.text(dept).text(TextOf(r.value(1))).text(TextOf(r.value(2))).text(QStringLiteral("2024-05-31 09:00:00"));
                    cost.text(TextOf(r.value(3))).number(NumberOf(r.value(4))).integer(1).text(dept).text(TextOf(r.value(5)));
                    cost.text(QStringLiteral("202405")).text(w.stats.slipNo).endRow();
                }
                cost.finish();
            }
            // The untaxed item rows found through their payslips' index, as the table has no index naming the
            // tax date.
            db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 计税日期 = ? WHERE 计税项 = 1 AND 计税日期 IS NULL AND ") +
                        QString::fromUtf8(kMeasuredSlips),
                    {QDate(2024, 5, 31), w.stats.slipNo});
            db.exec(QStringLiteral("UPDATE 奖金单详细 SET 计税日期 = ? WHERE 计算所得税 = 1 AND 计税日期 IS NULL"), {QDate(2024, 5, 31)});
            // The lines' new amounts and their tax items': distinct values per row, loaded and joined by one
            // UPDATE each.
            db.createScratchTable(QStringLiteral("基准工资单明细"),
                                  QStringLiteral("明细ID INTEGER, 实发金额 NUMERIC(18,4), 入卡金额 NUMERIC(18,4), 所得税 NUMERIC(18,4), "
                                                 "工资项目编号 VARCHAR(50), 税额 NUMERIC(18,4)"));
            {
                EngineLoad line(db, QStringLiteral("基准工资单明细"),
                                QStringLiteral("明细ID 实发金额 入卡金额 所得税 工资项目编号 税额").split(u' '));
                for (const LineRow& l : lineRows) {
                    line.integer(l.id).number(l.net);
                    for (const std::optional<double>& v : {l.card, l.tax}) {
                        if (v)
                            line.number(*v);
                        else
                            line.text(QString());  // Null
                    }
                    if (l.taxItem.isEmpty())
                        line.text(QString()).text(QString());
                    else
                        line.text(l.taxItem).number(l.taxItemAmount);
                    line.endRow();
                }
                line.finish();
            }
            db.exec(QStringLiteral("UPDATE 工资单明细 SET 实发金额 = s.实发金额, 入卡金额 = s.入卡金额, 所得税 = COALESCE(s.所得税, 工资单明细.所得税) "
                                   "FROM 基准工资单明细 s WHERE 工资单明细.明细ID = s.明细ID AND 工资单明细.工资单编号 = ?"),
                    {w.stats.slipNo});
            db.exec(QStringLiteral("UPDATE 工资单项目明细 SET 金额 = s.税额 FROM 基准工资单明细 s "
                                   "WHERE 工资单项目明细.明细ID = s.明细ID AND 工资单项目明细.工资项目编号 = s.工资项目编号"));
            tx.commit();
            const double s = t.seconds();
            bestBase = bestBase == 0 ? s : std::min(bestBase, s);
            worstBase = std::max(worstBase, s);
        };
        // The reads the payout needs, which the writes above lack: the engine's own read of the same
        // statements, on the same rows, with the memory for sums and sorts the payout gives its own
        // (PostgreSQL).
        auto engineRead = [&] {
            QElapsedTimer t;
            t.start();
            std::optional<Transaction> memory;
            if (db.engine() == SqlEngine::PostgreSQL) {
                memory.emplace(db);
                db.allowLargeJoins();
            }
            EngineRead(db, reads);
            if (memory)
                memory->commit();
            const double s = t.nsecsElapsed() / 1e9;
            bestRead = bestRead == 0 ? s : std::min(bestRead, s);
        };
        // Alternating which side goes first; the first round runs the payout first, for the rows the
        // baseline writes.
        for (int k = 0; k < rounds; ++k) {
            const bool programFirst = k % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                Reset(db, w.stats.slipNo);
                Settle(db);
                if ((side == 0) == programFirst)
                    program(false);
                else
                    baseline();
            }
            Reset(db, w.stats.slipNo);
            Settle(db);
            engineRead();
            Reset(db, w.stats.slipNo);
            Settle(db);
            program(true);
        }
        const ProgramRun& r = *best;
        state.counters["rounds"] = rounds;
        state.counters["lines"] = double(r.lines);
        state.counters["cost_rows"] = r.costs;
        state.counters["payout_s"] = r.payout;
        state.counters["payout_worst_s"] = worstPayout;
        state.counters["tax_s"] = r.tax;
        state.counters["save_s"] = r.save - r.tax;
        state.counters["confirm_s"] = r.payout - r.save;
        state.counters["statements"] = double(r.statements);
        state.counters["round_trips"] = double(r.trips);
        state.counters["projected_s"] = r.payout + kRoundTripSeconds * double(r.trips);
        state.counters["baseline_s"] = bestBase;
        state.counters["baseline_worst_s"] = worstBase;
        state.counters["load_projected_s"] = bestBase + kRoundTripSeconds * 13;
        state.counters["x_load"] = r.payout / bestBase;
        state.counters["checked_payout_s"] = bestChecked;
        state.counters["x_load_checked"] = bestChecked / bestBase;
        state.counters["engine_read_s"] = bestRead;
        state.counters["x_work"] = r.payout / (bestBase + bestRead);
    }
}
BENCHMARK(BM_PayoutSettleAndConfirm)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
