#pragma once

class ProjectDocuments;
class WindowLayout;

// Start-up and shut-down: the only code that touches the settings file.
class Session {
public:
    // FormCreate: caption, project record and layout from the settings file,
    // the three input documents, engine directory check, first pages, names.
    // Stops at the first failing step and throws its AppError.
    void startUp(WindowLayout &window, ProjectDocuments &documents);

    // FormClose: writes the record and the layout back. Throws AppError; the
    // caller then keeps the window open.
    void shutDown(const WindowLayout &window);

private:
    // Set when an existing settings file could not be read at start-up, so
    // shut-down does not replace it with a record of empty names.
    bool settingsUnreadable_ = false;
};
