#pragma once

// Lets the writes of the window and the terminal controller in between the batches of an
// import, which would otherwise take the file's write lock back to back while they wait
// out SQLite's busy timeout and fail. Process-wide, for every connection of the program.
//
// A writer holds a WriteGate for its statement: it waits while a batch runs (one batch at
// most). An import brackets each batch with beginBatch and endBatch: a batch starts only
// once the writers that were waiting are through (or after two seconds).
class WriteGate
{
public:
    WriteGate();
    ~WriteGate();
    WriteGate(const WriteGate&) = delete;
    WriteGate& operator=(const WriteGate&) = delete;

    static void beginBatch();
    static void endBatch();
};
