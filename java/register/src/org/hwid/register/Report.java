package org.hwid.register;

import java.io.PrintStream;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * The command's text output: matches with their reports, clones and a
 * licence's machines, every value printable whatever bytes a serial holds.
 */
final class Report {

    private static final char[] HEX = "0123456789ABCDEF".toCharArray();

    private Report() {
    }

    /**
     * @param text any text
     * @return the text with {@code \\} and {@code "} escaped and every char
     *     outside printable ASCII as {@code \\xNN} (or {@code \\uNNNN} above U+00FF),
     *     so that it can neither reach a terminal raw nor hide a character
     */
    static String escape(String text) {
        StringBuilder out = new StringBuilder(text.length());
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '\\' || c == '"') {
                out.append('\\').append(c);
            } else if (c >= 0x20 && c <= 0x7E) {
                out.append(c);
            } else if (c <= 0xFF) {
                out.append("\\x").append(HEX[c >> 4]).append(HEX[c & 15]);
            } else {
                out.append(String.format("\\u%04X", (int) c));
            }
        }
        return out.toString();
    }

    /** A part's value as the reports show it: serials quoted, since their spaces count. */
    static String value(Part part) {
        String value = escape(part.getValue());
        return part.getKind() == PartKind.DRIVE_SERIAL ? "\"" + value + "\"" : value;
    }

    static void matches(PrintStream out, List<Match> matches) {
        for (Match match : matches) {
            MachineEntry machine = match.getMachine();
            out.println(machine.getLicence() + " " + machine.getMachine() + ": " + match.getFound() + " of "
                    + match.getPartsLookedFor() + " parts in common, first seen " + machine.getFirstSeen()
                    + ", last seen " + machine.getLastSeen());
            for (PartKind kind : PartKind.values()) {
                parts(out, "equal  ", match.getEqual(kind));
                parts(out, "missing", match.getMissing(kind));
                parts(out, "added  ", match.getAdded(kind));
            }
        }
    }

    static void clones(PrintStream out, List<Clone> clones) {
        for (Clone clone : clones) {
            Set<String> licences = new HashSet<String>();
            for (MachineEntry machine : clone.getMachines()) {
                licences.add(machine.getLicence());
            }
            out.println(clone.getPart().getKind() + " " + value(clone.getPart()) + " is held by "
                    + clone.getMachines().size() + " machines of " + licences.size() + " licences:");
            for (MachineEntry machine : clone.getMachines()) {
                out.println("  " + machine.getLicence() + " " + machine.getMachine());
            }
        }
    }

    static void machines(PrintStream out, List<MachineEntry> machines) {
        for (MachineEntry machine : machines) {
            out.println(machine.getMachine() + ": " + seen(machine));
            for (Part part : machine.getParts()) {
                out.println("  " + pad(part.getKind().toString()) + value(part));
            }
        }
    }

    /** How many parts a machine holds and when it was seen, as add and list print it. */
    static String seen(MachineEntry machine) {
        int parts = machine.getParts().size();
        return parts + (parts == 1 ? " part" : " parts") + ", first seen " + machine.getFirstSeen()
                + ", last seen " + machine.getLastSeen();
    }

    private static void parts(PrintStream out, String verdict, List<Part> parts) {
        for (Part part : parts) {
            out.println("  " + verdict + "  " + pad(part.getKind().toString()) + value(part));
        }
    }

    /** The kind's name in a column as wide as the widest, machine-id. */
    private static String pad(String kind) {
        StringBuilder padded = new StringBuilder(kind);
        while (padded.length() < "machine-id".length() + 2) {
            padded.append(' ');
        }
        return padded.toString();
    }
}
