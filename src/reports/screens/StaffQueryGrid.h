// The staff query run straight into the query screen's grid.
#pragma once

class Database;
class FlexGrid;
struct QueryRequest;

// Runs the request into the grid, with no list of rows in between: cuts it to its header rows and lists each
// row after its 序号 (1, 2, ...); texts beyond the grid's columns are dropped. Returns the rows listed.
int ListStaffQuery(FlexGrid& grid, Database& db, const QueryRequest& request);
