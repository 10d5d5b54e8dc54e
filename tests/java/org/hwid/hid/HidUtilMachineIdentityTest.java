package org.hwid.hid;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Test;

/**
 * HidUtil.getMachineIdentity through the built library in this JVM: what
 * it returns must be what the library's C function gives (through
 * {@code hwid show --machine-identity}, the tool given as -Dhwid.tool), and
 * its machine id part the pure-Java composition of this machine's machine
 * id under the same key, whatever this machine's parts are. Run with
 * -Dhwid.default.key=true or false, as the build has a default key or not.
 */
class HidUtilMachineIdentityTest {

    private static final String KEY = "an application key for the tests";

    /** The machine id part as systemd's form defines it, read here independently of the library. */
    private static List<MachineIdentity.RawPart> machineIdParts() throws IOException {
        List<MachineIdentity.RawPart> parts = new ArrayList<MachineIdentity.RawPart>();
        String id;
        try {
            id = new String(Files.readAllBytes(Paths.get("/etc/machine-id")), StandardCharsets.ISO_8859_1);
        } catch (NoSuchFileException e) {
            return parts;
        }
        if (id.endsWith("\n")) {
            id = id.substring(0, id.length() - 1);
        }
        if (id.matches("[0-9a-f]{32}") && !id.matches("0{32}")) {
            parts.add(new MachineIdentity.RawPart(MachineIdentity.Kind.MACHINE_ID, id.getBytes(StandardCharsets.US_ASCII)));
        }
        return parts;
    }

    /** What {@code hwid show --machine-identity} prints under KEY, without its line end. */
    private static String toolsIdentity() throws IOException, InterruptedException {
        String tool = System.getProperty("hwid.tool");
        assertTrue(tool != null, "run with -Dhwid.tool=PATH");
        ProcessBuilder builder = new ProcessBuilder(tool, "show", "--machine-identity");
        builder.environment().put("HWID_APPLICATION_KEY", KEY);
        builder.redirectErrorStream(true);
        Process process = builder.start();
        ByteArrayOutputStream output = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        InputStream in = process.getInputStream();
        for (int count; (count = in.read(buffer)) > 0;) {
            output.write(buffer, 0, count);
        }
        String text = new String(output.toByteArray(), StandardCharsets.US_ASCII);
        assertEquals(0, process.waitFor(), text);
        return text.trim();
    }

    @Test
    void isTheCFunctionsIdentityAndHoldsThisMachinesId() throws IOException, InterruptedException {
        String identity = HidUtil.getMachineIdentity(KEY);
        assertEquals(toolsIdentity(), identity);
        MachineIdentity expected = MachineIdentity.compose(KEY.getBytes(StandardCharsets.UTF_8), machineIdParts());
        assertEquals(expected.getParts(MachineIdentity.Kind.MACHINE_ID),
                MachineIdentity.decode(identity).getParts(MachineIdentity.Kind.MACHINE_ID));
    }

    @Test
    void refusesAKeyOutOfRange() {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                () -> HidUtil.getMachineIdentity("fifteen bytes!!"));
        assertEquals("bad application key: 15 bytes, but a key has 16 to 256", e.getMessage());
        // 129 characters, but 258 bytes in UTF-8: the bound is on bytes.
        e = assertThrows(IllegalArgumentException.class,
                () -> HidUtil.getMachineIdentity(new String(new char[129]).replace('\0', '\u00e9')));
        assertEquals("bad application key: 258 bytes, but a key has 16 to 256", e.getMessage());
        assertThrows(NullPointerException.class, () -> HidUtil.getMachineIdentity(null));
    }

    @Test
    void withoutAKeyTakesTheBuildsDefaultOrSaysThereIsNone() {
        String hasDefault = System.getProperty("hwid.default.key");
        assertTrue("true".equals(hasDefault) || "false".equals(hasDefault), "run with -Dhwid.default.key=true|false");
        if (hasDefault.equals("true")) {
            MachineIdentity.decode(HidUtil.getMachineIdentity());
        } else {
            IllegalStateException e = assertThrows(IllegalStateException.class, () -> HidUtil.getMachineIdentity());
            assertEquals("no default application key: this library was built without HWID_APPLICATION_KEY", e.getMessage());
        }
    }
}
