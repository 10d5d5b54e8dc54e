package org.hwid.hid;

/**
 * Prints the Java side's record format constants, one NAME=[value] on each line,
 * so that check_record_format.cmake can hold them against the table they
 * were generated from. It lives in the decoder's package to reach the
 * package-private RecordFormat.
 */
public final class PrintRecordFormat {

    private PrintRecordFormat() {
    }

    private static void print(String name, Object value) {
        System.out.println(name + "=[" + value + "]");
    }

    public static void main(String[] args) {
        print("MAC_HEADING", RecordFormat.MAC_HEADING);
        print("DRIVE_HEADING", RecordFormat.DRIVE_HEADING);
        print("ENTRY_END", RecordFormat.ENTRY_END);
        print("MAC_DIGITS", RecordFormat.MAC_DIGITS);
        print("MAX_SERIAL_LENGTH", RecordFormat.MAX_SERIAL_LENGTH);
        print("MAX_MAC_ENTRIES", RecordFormat.MAX_MAC_ENTRIES);
        print("MAX_DRIVE_ENTRIES", RecordFormat.MAX_DRIVE_ENTRIES);
        print("MAX_RECORD_LENGTH", RecordFormat.MAX_RECORD_LENGTH);
        print("MAX_IDENTITY_LENGTH", RecordFormat.MAX_IDENTITY_LENGTH);
        print("KEY_LENGTH", RecordFormat.KEY_LENGTH);
        print("KEY_PATTERN", RecordFormat.KEY_PATTERN);
        print("KEY_FORM", RecordFormat.KEY_FORM);
    }
}
