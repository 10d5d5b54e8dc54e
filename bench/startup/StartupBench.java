import java.net.NetworkInterface;
import java.nio.charset.StandardCharsets;

import org.hwid.hid.HidUtil;

/**
 * The programs the start-up benchmark times, one process each (run.sh).
 *
 * <pre>
 * java -cp JAR:startup-bench.jar StartupBench empty|identity|macs|macs-by-hand|init
 * </pre>
 *
 * empty does nothing; identity prints this machine's identity once; macs
 * prints the MAC addresses of eth0, eth1, wlan0 and wlan1 as the JDK reads
 * them (NetworkInterface), in hexadecimal by String.format as such programs
 * commonly do; macs-by-hand does the same with a hexadecimal loop of its own,
 * the least a program without hwid could spend; init prints how long
 * HidUtil's class initialisation (the loader) took, in nanoseconds. HidUtil
 * is only loaded by the modes that use it.
 */
public final class StartupBench {

    private static final String[] INTERFACES = {"eth0", "eth1", "wlan0", "wlan1"};

    private StartupBench() {
    }

    public static void main(String[] args) throws Exception {
        String mode = args.length == 1 ? args[0] : "";
        if (mode.equals("empty")) {
            return;
        } else if (mode.equals("identity")) {
            System.out.println(new String(HidUtil.getCryptedHid(), StandardCharsets.US_ASCII));
        } else if (mode.equals("macs")) {
            printMacs(true);
        } else if (mode.equals("macs-by-hand")) {
            printMacs(false);
        } else if (mode.equals("init")) {
            long start = System.nanoTime();
            Class.forName("org.hwid.hid.HidUtil");
            System.out.println(System.nanoTime() - start);
        } else {
            System.err.println("usage: StartupBench empty|identity|macs|macs-by-hand|init");
            System.exit(2);
        }
    }

    private static void printMacs(boolean withFormat) throws Exception {
        for (String name : INTERFACES) {
            StringBuilder line = new StringBuilder(name).append(' ');
            for (byte b : NetworkInterface.getByName(name).getHardwareAddress()) {
                if (withFormat) {
                    line.append(String.format("%02X", b));
                } else {
                    line.append(Character.toUpperCase(Character.forDigit((b >> 4) & 0xf, 16)))
                            .append(Character.toUpperCase(Character.forDigit(b & 0xf, 16)));
                }
            }
            System.out.println(line);
        }
    }
}
