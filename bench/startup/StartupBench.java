import java.net.NetworkInterface;
import java.nio.charset.StandardCharsets;

import org.hwid.hid.HidUtil;

/**
 * The programs the start-up benchmark times, one process each (run.sh).
 *
 * <pre>
 * java -cp JAR:startup-bench.jar StartupBench empty|identity|macs|init
 * </pre>
 *
 * empty does nothing; identity prints this machine's identity once; macs
 * prints the MAC addresses of eth0, eth1, wlan0 and wlan1 as the JDK reads
 * them (NetworkInterface), which is what a program without hwid would do;
 * init prints how long HidUtil's class initialisation (the loader) took, in
 * nanoseconds. HidUtil is only loaded by the modes that use it.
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
            printMacs();
        } else if (mode.equals("init")) {
            long start = System.nanoTime();
            Class.forName("org.hwid.hid.HidUtil");
            System.out.println(System.nanoTime() - start);
        } else {
            System.err.println("usage: StartupBench empty|identity|macs|init");
            System.exit(2);
        }
    }

    private static void printMacs() throws Exception {
        StringBuilder line = new StringBuilder();
        for (String name : INTERFACES) {
            NetworkInterface device = NetworkInterface.getByName(name);
            byte[] address = device == null ? null : device.getHardwareAddress();
            line.append(name).append('=');
            if (address != null) {
                for (byte b : address) {
                    line.append(Character.forDigit((b >> 4) & 0xf, 16)).append(Character.forDigit(b & 0xf, 16));
                }
            }
            line.append(' ');
        }
        System.out.println(line);
    }
}
